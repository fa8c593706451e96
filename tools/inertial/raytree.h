// The box tree of the tool's collision model: its node layout and its builder
// (the walk is the model's, collisionmodel.cpp). The tree is built over an
// indexed mesh in place: what it keeps of the triangles is their order, the
// triangles of each leaf side by side, and no copy of their corners.
#ifndef VOIDRUN_TOOLS_INERTIAL_RAYTREE_H
#define VOIDRUN_TOOLS_INERTIAL_RAYTREE_H

#include <cstdint>
#include <vector>

namespace inertial {

// Node of the tree: four children, their boxes side by side (lo[axis][child])
// so that one ray is tested against all four at once. Child slot i:
// count[i] == 0 and child[i] the index of a node, or a leaf of count[i]
// triangles from position child[i] on in the tree's order of the triangles;
// an unused slot has an empty box (lo above hi).
struct alignas(16) WideNode {
    float lo[3][4];
    float hi[3][4];
    std::uint32_t child[4];
    std::uint32_t count[4];
};

// The tree is at most this many nodes deep (and so is its binary form): past
// 48 cuts chosen by cost, only median cuts, which halve the triangles.
constexpr int kMaxRayTreeDepth = 48 + 32;

// Builds the tree over count triangles (3 point numbers each in triangles,
// numbering the points' 3 floats each) into nodes (emptied first; node 0 is
// the root, none for no triangles) and returns the triangle numbers in the
// tree's order. A triangle that names the same points in the same order as
// an earlier one is left out: a ray crosses it where it crosses the earlier
// one, to the last bit, and a mesh of one triangle repeated millions of times
// would otherwise be searched through millions of times over. Binned
// surface-area cuts on the triangles' centres; a node gathers the cuts of its
// children until it has four. Besides what it returns and the nodes, the
// build holds 12 bytes a triangle while it runs (16 while it finds repeats).
std::vector<std::uint32_t> buildRayTree(const float* points, const std::uint32_t* triangles,
                                        std::uint32_t count, std::vector<WideNode>& nodes);

}  // namespace inertial

#endif
