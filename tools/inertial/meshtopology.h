// How the triangles of a mesh fit together: corners welded by position, and
// whether the surface is closed and consistently wound, that is, whether it
// bounds a solid whose volume the tool can measure.
#ifndef VOIDRUN_TOOLS_INERTIAL_MESHTOPOLOGY_H
#define VOIDRUN_TOOLS_INERTIAL_MESHTOPOLOGY_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inertial {

// Numbers the points of xyz (3 floats each, count points) so that points at
// exactly the same position (0 and -0 alike) share a number; numbers are given
// in order of first appearance. distinct receives how many there are.
std::vector<std::uint32_t> weldPoints(const float* xyz, std::size_t count, std::size_t& distinct);

// What keeps a triangle mesh from bounding a solid. Triangles whose corners
// weld to fewer than three points have no edges and are not counted.
struct MeshDefects {
    std::size_t openEdges = 0;      // edges used by one triangle only
    std::size_t overusedEdges = 0;  // edges used by more than two triangles
    // Triangles wound against their neighbours: in each connected piece, the
    // smaller of the two sets that a consistent winding would separate (at
    // least one where no consistent winding exists).
    std::size_t flippedFaces = 0;

    bool closed() const { return openEdges == 0 && overusedEdges == 0 && flippedFaces == 0; }
};

// Defects of the mesh given by its points (3 floats each) and triangles (3
// point numbers each, all within the points). Edges are found between welded
// points, so corners at one position need not share a point number.
MeshDefects findDefects(const std::vector<float>& points,
                        const std::vector<std::uint32_t>& triangles);

}  // namespace inertial

#endif
