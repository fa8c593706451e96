// The shells of a closed mesh (its connected pieces) and how they nest, for the
// exact values: the sampling counts what lies inside an odd number of shells,
// whatever their winding, while the exact integrals count each shell as it is
// wound. A shell inside another must be wound against it for both to describe
// one solid (a hollow). This module turns the triangles that a consistent,
// outward winding needs turned, and finds where the winding itself describes
// another solid than the ray parity.
#ifndef VOIDRUN_TOOLS_INERTIAL_SHELLS_H
#define VOIDRUN_TOOLS_INERTIAL_SHELLS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/inertial/exactmass.h"
#include "tools/inertial/meshtopology.h"

namespace inertial {

struct ShellOrientation {
    // 1 where the triangle is turned (two corners swapped) for the exact values.
    std::vector<std::uint8_t> turned;
    std::size_t shells = 0;
    // Triangles wound against the rest of their shell, turned to it.
    std::size_t facesTurned = 0;
    // Shells turned whole: inside out (an outermost shell wound inward), or an
    // inner shell wound like the shell around it while its faces had to be
    // turned anyway.
    std::size_t shellsTurned = 0;
    // Consistently wound shells that lie inside a consistently wound shell and
    // are wound the same way as it: as wound they add to the solid around them
    // (counted twice), by ray parity they are a hollow. They are left as wound.
    std::size_t sameWoundInner = 0;
    // Enclosed volume as the winding counts it (shells as most of their
    // triangles are wound) and as the ray parity counts it (inside an odd
    // number of shells), mesh units cubed.
    double volumeAsWound = 0;
    double volumeByParity = 0;
    // False when there were too many shells inside one another's boxes to test
    // their nesting in reasonable time: then only faces are turned.
    bool nestingKnown = true;

    // The exact values and the sampled ones describe different solids.
    bool windingDiffersFromParity() const { return sameWoundInner > 0; }
};

// Orientation of the closed mesh given by its points (3 floats each), its
// triangles (3 point numbers each) and their topology (analyseTopology). Each
// shell is wound consistently (as most of its triangles are) and, unless some
// inner shell is wound like the shell around it, outward when it lies inside an
// even number of other shells and inward otherwise.
ShellOrientation orientShells(const std::vector<float>& points,
                              const std::vector<std::uint32_t>& triangles,
                              const MeshTopology& topology);

// What a mesh bounds: its topology and, when it is closed, its shells' orientation and
// the exact values of the solid so wound.
struct MeshSolid {
    MeshTopology topology;
    ShellOrientation shells;
    std::optional<ExactMassProperties> exact;

    // Frees the lists by triangle (shell, winding, turned), which a mesh of millions holds in
    // megabytes; the counts and the exact values stay.
    void dropTriangleLists();
};

MeshSolid analyseSolid(const std::vector<float>& points, const std::vector<std::uint32_t>& triangles);

}  // namespace inertial

#endif
