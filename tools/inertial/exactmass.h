// Exact mass properties of the solid that a closed triangle mesh bounds, of
// uniform density: by the divergence theorem, the volume integrals become a
// sum over signed tetrahedra spanned by each triangle and a reference point.
// One pass over the triangles, in double precision.
#ifndef VOIDRUN_TOOLS_INERTIAL_EXACTMASS_H
#define VOIDRUN_TOOLS_INERTIAL_EXACTMASS_H

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

#include "tools/inertial/toolstate.h"

namespace inertial {

struct ExactMassProperties {
    // Enclosed volume (mesh units cubed); positive whichever way the closed
    // surface is wound, as long as it is wound consistently.
    double volume = 0;
    // Centre of mass in the coordinates of the points given.
    std::array<double, 3> centre{};
    // Inertia tensor per unit mass about the centre of mass, mesh axes: the
    // diagonal is the mean of the sum of squares of the other two
    // coordinates, off the diagonal minus the mean of their product.
    std::array<std::array<double, 3>, 3> inertia{};
    // Longest extent of the triangles' bounding box, the scale of the centre's error.
    double longestExtent = 0;
    // Surface area (mesh units squared): with the volume, the scale of what a
    // sampling grid can miss (a layer of the surface about a step thick).
    double area = 0;
};

// The exact values of the mesh given as 9 floats per triangle. Meaningful only
// for a closed, consistently wound mesh (see findDefects); a mesh that
// encloses no volume gives volume 0, a zero centre and tensor, and still its
// longestExtent.
ExactMassProperties exactMassProperties(const std::vector<float>& triangleVertices);

// The same of the mesh given by its points (3 floats each) and triangles (3
// point numbers each), where every triangle marked in turned (when not empty)
// counts with its winding turned.
ExactMassProperties exactMassProperties(const std::vector<float>& points,
                                        const std::vector<std::uint32_t>& triangles,
                                        const std::vector<std::uint8_t>& turned = {});

// The exact tensor in the precision the tool keeps and writes.
Matrix3 floatTensor(const ExactMassProperties& exact);

// Prints the exact values (local, as computed from meshPoints) in input units
// and, when sampled, how far the state's sampled centre of mass and tensor are
// from them: the centre relative to the longest extent, the tensor relative to
// its largest entry.
void reportExact(const ExactMassProperties& exact, const ToolState& state, bool sampled,
                 std::ostream& out);

}  // namespace inertial

#endif
