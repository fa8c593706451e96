// How the triangles of a mesh fit together: corners welded by position, and
// whether the surface is closed, that is, whether it bounds a solid whose volume
// the tool can measure; its shells (the connected pieces) and how each is wound.
#ifndef VOIDRUN_TOOLS_INERTIAL_MESHTOPOLOGY_H
#define VOIDRUN_TOOLS_INERTIAL_MESHTOPOLOGY_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inertial {

// Numbers points as they come so that points at exactly the same position (0
// and -0 alike) share a number; numbers are given in order of first
// appearance. Memory grows with the distinct points only, so a mesh can be
// welded while it is read. Real is float or double.
template <class Real>
class PointWelderOf {
public:
    // The number of the point (x, y, z).
    std::uint32_t add(const Real p[3]);
    // Distinct points so far.
    std::size_t size() const { return points_.size() / 3; }
    // The distinct points, 3 coordinates each, as first seen; the welder is left empty.
    std::vector<Real> takePoints();

private:
    void grow();

    std::vector<std::uint32_t> slots_;  // open addressing, at most half full
    std::vector<Real> points_;
};

using PointWelder = PointWelderOf<float>;

// Numbers the points of xyz (3 floats each, count points) as PointWelder does;
// distinct receives how many there are.
std::vector<std::uint32_t> weldPoints(const float* xyz, std::size_t count, std::size_t& distinct);

// What keeps a triangle mesh from bounding a solid. Triangles whose corners
// weld to fewer than three points have no edges and are not counted.
struct MeshDefects {
    std::size_t openEdges = 0;      // edges used by one triangle only
    std::size_t overusedEdges = 0;  // edges used by more than two triangles
    // Triangles wound against their neighbours: in each connected piece, the
    // smaller of the two sets that a consistent winding would separate (at
    // least one where no consistent winding exists). A closed mesh can be
    // rewound consistently; they do not keep it from bounding a solid.
    std::size_t flippedFaces = 0;
    // Pieces that no winding makes consistent (one-sided, like a Moebius strip).
    std::size_t oneSidedPieces = 0;

    bool closed() const { return openEdges == 0 && overusedEdges == 0 && oneSidedPieces == 0; }
};

// The defects, and for each triangle its shell and whether it is wound against
// the winding of most of its shell.
struct MeshTopology {
    MeshDefects defects;
    // Shell of each triangle, numbered from 0 in order of first triangle;
    // kNoShell for a triangle without edges.
    std::vector<std::uint32_t> shell;
    std::size_t shells = 0;
    // 1 where the triangle is wound against the majority of its shell.
    std::vector<std::uint8_t> againstShell;

    static constexpr std::uint32_t kNoShell = 0xffffffffu;
};

// Topology of the mesh given by its points (3 floats each) and triangles (3
// point numbers each, all within the points). Edges are found between welded
// points, so corners at one position need not share a point number.
MeshTopology analyseTopology(const std::vector<float>& points,
                             const std::vector<std::uint32_t>& triangles);

// The defects alone.
MeshDefects findDefects(const std::vector<float>& points,
                        const std::vector<std::uint32_t>& triangles);

}  // namespace inertial

#endif
