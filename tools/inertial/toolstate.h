// State of one run of the mass-property tool, shared by its reader, sampling,
// writer, dialogue and preview. The program keeps one instance for its whole
// life; tests make their own.
#ifndef VOIDRUN_TOOLS_INERTIAL_TOOLSTATE_H
#define VOIDRUN_TOOLS_INERTIAL_TOOLSTATE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/inertial/collisionmodel.h"

namespace inertial {

using Vec3 = std::array<float, 3>;
using Vec3d = std::array<double, 3>;
using Matrix3 = std::array<Vec3, 3>;

struct ToolState {
    ToolState() : rawModel(newCollisionModel3D()), centredModel(newCollisionModel3D()) {}

    // Settings. step: grid spacing in mesh units; a negative value -N asks for
    // N divisions of the longest extent of the mesh. precision: number of
    // column directions (1 to 3; below 1 acts as 1). 9999 means "not given".
    float step = 9999.0f;
    int precision = 9999;

    // Sampling box (mesh units). Set by the reader to the bounds of the points
    // read (in input coordinates), then by the sampling to the same box in
    // sampling coordinates widened by the margins, and at last replaced by the
    // bounds of the mesh moved to its centre of mass, widened.
    Vec3 boxMin = {9999.0f, 9999.0f, 9999.0f};
    Vec3 boxMax = {-9999.0f, -9999.0f, -9999.0f};

    // Sampling coordinates are the input coordinates less localOrigin: 0 for a
    // mesh near the origin, and the middle of its box for a mesh that lies far
    // from it, where float coordinates are too coarse for the grid (2^-4 apart
    // at 10^6). rawModel and the sampling walks use them. Set by the reader.
    Vec3d localOrigin = {0.0, 0.0, 0.0};
    // The centre of mass in sampling coordinates: what the new file's points,
    // triangleVertices and centredModel are moved by (after localOrigin).
    Vec3 localCentre = {0.0f, 0.0f, 0.0f};

    // Byte offset in the input file just after the "[" that opens the point list.
    std::size_t pointListStart = 0;
    std::size_t pointCount = 0;

    // 9 floats per triangle (x, y, z of three corners), faces in file order.
    // In input coordinates after the VRML reader (empty after an import and
    // while the exact values are worked out); made anew, moved to the centre of
    // mass, by the sampling (see movedCoordinate and moveMesh).
    std::vector<float> triangleVertices;

    // The mesh as read, in input coordinates: 3 floats per point, 3 point
    // numbers per triangle, wound as read. For input read through the importer
    // (not VRML) this is the mesh that the new file lists, points at one
    // position welded into one.
    bool imported = false;
    std::vector<float> meshPoints;
    std::vector<std::uint32_t> meshTriangles;

    // The mesh as read (in sampling coordinates), and the mesh moved to its
    // centre of mass. Owned here. The computation moves the hierarchy of
    // rawModel into centredModel; rawModel is then a new, empty model.
    std::unique_ptr<CollisionModel3D> rawModel;
    std::unique_ptr<CollisionModel3D> centredModel;

    // Results, valid when hasMassProperties. centreOfMass is in input
    // coordinates; inertiaTensor is per unit mass, about the centre of mass, in
    // the mesh axes; boundingRadius is the largest distance of a triangle
    // corner from the centre of mass (-1 before the computation).
    bool hasMassProperties = false;
    Vec3 centreOfMass = {0.0f, 0.0f, 0.0f};
    Matrix3 inertiaTensor = {};
    float boundingRadius = -1.0f;

    // Number of grid nodes found inside the body by the last sampling pass, and
    // the volume of the samples (count times step cubed), the mean of the
    // centre-of-mass passes.
    long long lastPassSamples = 0;
    double sampledVolume = 0;
    // Columns cast by all sampling passes so far, and those among them that
    // crossed the surface an odd number of times (a closed surface is crossed
    // an even number of times by every column).
    long long columnsCast = 0;
    long long oddColumns = 0;

    // Point lists in the file after the one read (the reader measures the
    // first shape only).
    std::size_t morePointLists = 0;
};

// The centre of mass in input coordinates, in double: centreOfMass is the same
// rounded to float, which far from the origin is coarse.
inline Vec3d centreOfMassDouble(const ToolState& state)
{
    return {state.localOrigin[0] + state.localCentre[0], state.localOrigin[1] + state.localCentre[1],
            state.localOrigin[2] + state.localCentre[2]};
}

// Coordinate x of an input point on axis k as the new file writes it: in
// sampling coordinates, then moved to the centre of mass, both in float as a
// mesh near the origin has always been moved.
inline float movedCoordinate(const ToolState& state, float x, int k)
{
    const float local = state.localOrigin[k] == 0.0 ? x
                                                    : static_cast<float>(x - state.localOrigin[k]);
    return local - state.localCentre[k];
}

}  // namespace inertial

#endif
