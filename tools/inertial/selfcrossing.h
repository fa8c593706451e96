// Triangles of a mesh that cross other triangles of the same mesh: a mesh that
// passes through itself bounds no one solid (the winding counts the overlap
// twice, the ray parity not at all), and no grid makes its sampled values
// agree with the exact ones. Found with a grid of cells about a triangle
// wide, in bounded work.
#ifndef VOIDRUN_TOOLS_INERTIAL_SELFCROSSING_H
#define VOIDRUN_TOOLS_INERTIAL_SELFCROSSING_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inertial {

struct SelfCrossing {
    std::size_t pairs = 0;        // pairs of triangles found crossing (up to the bound)
    std::uint32_t first[2] = {};  // the first pair found (triangle numbers from 0)
    bool complete = true;         // false when the bound on the work struck first
};

// Pairs that cross among the triangles (3 point numbers each) of the points (3
// floats each): an edge of one passes through the other (its edges included).
// Triangles that share a corner (by position) are not tested against each
// other; touching is not crossing. At most maxTests pairs of triangles whose
// boxes overlap are tested.
SelfCrossing findSelfCrossings(const std::vector<float>& points,
                               const std::vector<std::uint32_t>& triangles,
                               double maxTests = 3e7);

}  // namespace inertial

#endif
