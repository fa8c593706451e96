#pragma once

// Bounding-volume tree over the triangles of one collision mesh, in the mesh's own frame, and the
// walk that finds the triangle pairs of two such trees whose boxes meet.
//
// Storage, builder and walk are kept apart: the tree is a flat array of nodes with the children
// by index and a reordered list of triangle indices; buildMeshTree fills it once, when the mesh
// is attached; walkMeshTrees reads it without knowing how it was built.

#include "engine/lanes.h"

#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// One node: an axis-aligned box in the mesh frame, centre ± half per axis (the box holds its
// triangles' corners also when worked out in floats: the half extents are rounded up). count == 0:
// an inner node whose children are nodes `first` and `first + 1`; otherwise a leaf over the
// triangles order[first .. first+count). Centre and half extent each fill 16 bytes with the
// index beside them, so that either is one load.
struct alignas(16) MeshTreeNode
{
    float centre[3];
    std::uint32_t first;
    float half[3];
    std::uint32_t count;

    float low(int axis) const { return centre[axis] - half[axis]; }
    float high(int axis) const { return centre[axis] + half[axis]; }
};
static_assert(sizeof(MeshTreeNode) == 32, "two nodes to a cache line");

// A node's slab: its triangles lie between the planes normal · p = low and normal · p = high
// (mesh frame). A patch of curved or turned surface has a box as thick as the patch is wide,
// but a thin slab along its mean normal; two such patches facing each other across a small gap
// are told apart by their slabs long before their boxes are small enough. A node whose slab is
// not much thinner than its box across the same direction keeps none (`normal` zero).
struct MeshTreeSlab
{
    float normal[3];
    float low, high;

    bool kept() const { return normal[0] != 0 || normal[1] != 0 || normal[2] != 0; }
};

struct MeshTree
{
    std::vector<MeshTreeNode> nodes;   // nodes[0] is the root; empty for a mesh without triangles
    std::vector<std::uint32_t> order;  // triangle indices (into the mesh's corner list), leaf by leaf
    std::vector<MeshTreeSlab> slabs;   // by node; empty when no node keeps one

    bool empty() const { return nodes.empty(); }
    std::size_t bytes() const
    {
        return nodes.capacity() * sizeof(MeshTreeNode) + order.capacity() * sizeof(std::uint32_t) +
               slabs.capacity() * sizeof(MeshTreeSlab);
    }
};

// Builds the tree of the triangles given as corners, three per triangle. Triangles of zero area
// are left out: they cannot cross anything (Coin's intersection action skips them too).
MeshTree buildMeshTree(const std::vector<SbVec3f>& corners);

// World-frame boxes around the nodes of `tree` placed by `place` (row-vector matrix, world point
// = mesh point · place), six floats per node (minimum x, y, z, then maximum), each widened for
// rounding, so that the corners of a node's triangles as the exact test places them lie inside.
// False, leaving `out` empty, for a placement that is not affine.
bool placeNodeBoxes(const MeshTree& tree, const SbMatrix& place, std::vector<float>& out);
// The world box of the whole tree (its root) placed so, the same way; false as above or for an
// empty tree.
bool placeRootBox(const MeshTree& tree, const SbMatrix& place, float out[6]);
// Whether some leaf of `tree`, with the node boxes `boxes` of placeNodeBoxes, meets `box`
// (touching counts).
bool leafBoxMeets(const MeshTree& tree, const std::vector<float>& boxes, const float box[6]);

// A mesh's placement in the world (Coin's row-vector matrix: world point = mesh point · place),
// taken apart once per pose as a scale per mesh axis and a turn: row i of its 3 × 3 block is
// scale[i] times row i of `turn`. `rigid` is false when the rows are not at right angles (a
// sheared placement); the turn must not be used then.
struct MeshPose
{
    MeshPose() = default;
    explicit MeshPose(const SbMatrix& place);

    SbMatrix place = SbMatrix::identity();
    float scale[3] = {1, 1, 1};
    double turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double origin[3] = {0, 0, 0};
    bool rigid = true;
};

// How two meshes lie against each other during one walk: mesh A placed by `poseA` and mesh B by
// `poseB`. Each node is visited against many nodes of the other tree, so its box is carried into
// the other mesh's frame once, the first time the walk asks for it. One walk at a time per
// thread: the boxes are kept in storage of the thread that the next pair reuses.
class MeshTreePair
{
public:
    MeshTreePair(const MeshTree& a, const MeshPose& poseA, const MeshTree& b, const MeshPose& poseB);
    MeshTreePair(const MeshTreePair&) = delete;
    MeshTreePair& operator=(const MeshTreePair&) = delete;

    // Whether node `na` of A and node `nb` of B are apart along some axis. The boxes are tested
    // with a margin for rounding, so boxes that hold triangles that meet in the world are never
    // called apart.
    inline bool separated(std::uint32_t na, std::uint32_t nb);
    // Whether to open `na` rather than `nb`: the larger of the two in world units.
    bool opensFirst(const MeshTreeNode& na, const MeshTreeNode& nb) const
    {
        return largestSide(na) * stretchA >= largestSide(nb) * stretchB;
    }

    // A linear map with a shift between two frames: q = m · p + t, and |m| for box extents.
    struct Map
    {
        float m[3][3];
        float abs[3][3];
        float t[3];
    };
    // One node's box in scaled mesh coordinates: centre and half extent in its own mesh's frame,
    // and the centre and half extent along the other mesh's axes of that box carried there.
    // With a slab: its unit normal in either frame, and where its planes lie along it there.
    struct Seen
    {
        Lanes centre, half;
        Lanes there, reach;
        Lanes normal, normalThere;
        float low, high, lowThere, highThere;
        std::uint32_t stamp;
        bool slab;
    };

private:
    const Seen& seenA(std::uint32_t n)
    {
        if (seenOfA[n].stamp != stamp) fillA(n);
        return seenOfA[n];
    }
    const Seen& seenB(std::uint32_t n)
    {
        if (seenOfB[n].stamp != stamp) fillB(n);
        return seenOfB[n];
    }
    void fillA(std::uint32_t n);
    void fillB(std::uint32_t n);
    bool separatedSheared(std::uint32_t na, std::uint32_t nb) const;
    bool slabsApart(const Seen& x, const Seen& y) const;
    // The slab of `slab`, scaled by `scale`, into `s`: its normal and planes in that frame.
    static void scaledSlab(const MeshTreeSlab& slab, Lanes scale, Seen& s);
    static float largestSide(const MeshTreeNode& n)
    {
        return std::max({n.half[0], n.half[1], n.half[2]});
    }

    const MeshTree& a;
    const MeshTree& b;
    bool oriented;  // both placements are turns with a scale per axis: the turn below applies
    // The turn m and shift t that carry B into A in scaled mesh coordinates, as the lanes the
    // tests need: the columns and rows of m and |m|, and the rows of |m| rotated by one and by
    // two places.
    Lanes column[3], absColumn[3], row[3], absRow[3], absRowNext[3], absRowAfter[3];
    Lanes shift;
    Lanes scaleA, scaleB;
    Map bIntoA, aIntoB;  // B into A and A into B in mesh coordinates, set for any other placement
    float margin;        // world units
    float marginA, marginB;
    float stretchA, stretchB;
    bool slabsOfA, slabsOfB;  // whether the trees keep slabs at all
    Seen* seenOfA = nullptr;  // by node, valid where `stamp` matches
    Seen* seenOfB = nullptr;
    std::uint32_t stamp = 0;
};

bool MeshTreePair::separated(std::uint32_t na, std::uint32_t nb)
{
    if (!oriented) return separatedSheared(na, nb);
    // The separating-axis test of two oriented boxes: A's three axes, B's three axes, and the
    // nine cross products of one axis of each. Lane 3 is zero everywhere and separates nothing.
    const Seen& x = seenA(na);
    const Seen& y = seenB(nb);
    const Lanes room = splat(margin);
    const Lanes t = y.there - x.centre;  // B's centre less A's, in A's frame
    const Lanes gap = absLanes(t);
    if (anyLane(gap > x.half + y.reach + room)) return true;
    // A box of B that lies wholly inside A's box along A's axes (a body inside a hollow mesh,
    // against the large boxes near the top of that mesh's tree) meets it.
    if (!anyLane(gap + y.reach > x.half)) return false;
    if (anyLane(absLanes(x.there - y.centre) > y.half + x.reach + room)) return true;
    // Two leaves are cheaper to hand on than to test further.
    if (a.nodes[na].count > 0 && b.nodes[nb].count > 0) return false;
    // Axis A_i × B_j, lane j: |t[i2]·m[i1][j] − t[i1]·m[i2][j]| against
    // ha[i1]·|m[i2][j]| + ha[i2]·|m[i1][j]| + hb[j1]·|m[i][j2]| + hb[j2]·|m[i][j1]|.
    const Lanes hbNext = lanes(y.half[1], y.half[2], y.half[0]);
    const Lanes hbAfter = lanes(y.half[2], y.half[0], y.half[1]);
    LaneMask apart = LaneMask{0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        const Lanes d = t[i2] * row[i1] - t[i1] * row[i2];
        const Lanes reach = x.half[i1] * absRow[i2] + x.half[i2] * absRow[i1] +
                            hbNext * absRowAfter[i] + hbAfter * absRowNext[i];
        apart |= absLanes(d) > reach + room;
    }
    if (anyLane(apart)) return true;
    return (x.slab || y.slab) && slabsApart(x, y);
}

// Reports each pair of triangles (index in mesh A, index in mesh B) whose leaf boxes may meet,
// depth first; a pair is reported at most once. The caller tests the triangles themselves.
// `report(i, j)` returns false to stop the walk.
template <class Report>
void walkMeshTrees(const MeshTree& a, const MeshPose& poseA, const MeshTree& b,
                   const MeshPose& poseB, Report&& report)
{
    if (a.empty() || b.empty()) return;
    MeshTreePair pair(a, poseA, b, poseB);
    struct Visit
    {
        std::uint32_t a, b;
    };
    // The pairs still to visit; grown by hand so that a push stays a store.
    thread_local std::vector<Visit> stack;
    std::size_t top = 0;
    auto push = [&](std::uint32_t x, std::uint32_t y) {
        if (top == stack.size()) stack.resize(2 * top + 64);
        stack[top++] = Visit{x, y};
    };
    push(0, 0);
    while (top > 0) {
        const Visit v = stack[--top];
        const MeshTreeNode& na = a.nodes[v.a];
        const MeshTreeNode& nb = b.nodes[v.b];
        if (pair.separated(v.a, v.b)) continue;
        const bool leafA = na.count > 0, leafB = nb.count > 0;
        if (leafA && leafB) {
            for (std::uint32_t i = na.first; i < na.first + na.count; ++i)
                for (std::uint32_t j = nb.first; j < nb.first + nb.count; ++j)
                    if (!report(a.order[i], b.order[j])) return;
        } else if (leafB || (!leafA && pair.opensFirst(na, nb))) {
            push(na.first + 1, v.b);
            push(na.first, v.b);
        } else {
            push(v.a, nb.first + 1);
            push(v.a, nb.first);
        }
    }
}
