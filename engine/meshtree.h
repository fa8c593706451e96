#pragma once

// Bounding-volume tree over the triangles of one collision mesh, in the mesh's own frame, and the
// walk that finds the triangle pairs of two such trees whose boxes meet.
//
// Storage, builder and walk are kept apart: the tree is a flat array of nodes with the children
// by index and a reordered list of triangle indices; buildMeshTree fills it once, when the mesh
// is attached; walkMeshTrees reads it without knowing how it was built.

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// One node: an axis-aligned box in the mesh frame. count == 0: an inner node whose children are
// nodes `first` and `first + 1`; otherwise a leaf over the triangles order[first .. first+count).
struct MeshTreeNode
{
    float lo[3];
    float hi[3];
    std::uint32_t first;
    std::uint32_t count;
};
static_assert(sizeof(MeshTreeNode) == 32, "two nodes to a cache line");

struct MeshTree
{
    std::vector<MeshTreeNode> nodes;   // nodes[0] is the root; empty for a mesh without triangles
    std::vector<std::uint32_t> order;  // triangle indices (into the mesh's corner list), leaf by leaf

    bool empty() const { return nodes.empty(); }
    std::size_t bytes() const
    {
        return nodes.capacity() * sizeof(MeshTreeNode) + order.capacity() * sizeof(std::uint32_t);
    }
};

// Builds the tree of the triangles given as corners, three per triangle. Triangles of zero area
// are left out: they cannot cross anything (Coin's intersection action skips them too).
MeshTree buildMeshTree(const std::vector<SbVec3f>& corners);

// Reports each pair of triangles (index in mesh A, index in mesh B) whose leaf boxes may meet when
// mesh A is placed by `placeA` and mesh B by `placeB` (Coin's row-vector matrices: world point =
// mesh point · place). A pair is reported at most once. The boxes are tested with a margin for
// rounding, so a pair whose triangles meet in the world is never left out; the caller tests the
// triangles themselves. `report` returns false to stop the walk.
void walkMeshTrees(const MeshTree& a, const SbMatrix& placeA, const MeshTree& b,
                   const SbMatrix& placeB,
                   const std::function<bool(std::uint32_t, std::uint32_t)>& report);
