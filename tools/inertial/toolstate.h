// State of one run of the mass-property tool, shared by its reader, sampling,
// writer, dialogue and preview. The program keeps one instance for its whole
// life; tests make their own.
#ifndef VOIDRUN_TOOLS_INERTIAL_TOOLSTATE_H
#define VOIDRUN_TOOLS_INERTIAL_TOOLSTATE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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

    // Sampling box, in local coordinates (below). Set by the reader to the
    // bounds of the points read, then by the sampling widened by the margins,
    // and at last replaced by the bounds of the mesh moved to its centre of
    // mass, widened.
    Vec3 boxMin = {9999.0f, 9999.0f, 9999.0f};
    Vec3 boxMax = {-9999.0f, -9999.0f, -9999.0f};

    // Local coordinates are the input coordinates less localOrigin, over
    // localScale: everything the tool keeps of the mesh (points, box, ray
    // models, the sampling walks, the results before they are printed) is in
    // them. localOrigin is 0 for a mesh near the origin, and the middle of its
    // box for a mesh that lies far from it, where float coordinates are too
    // coarse for the grid (2^-4 apart at 10^6). localScale is a power of two,
    // 1 for a mesh whose longest extent lies between 2^-20 and 2^20, and
    // otherwise the one that brings that extent to between 1 and 2: float
    // arithmetic then neither underflows nor overflows on the ray tests, and a
    // mesh samples alike at any size (scaling by a power of two is exact).
    // Set by the reader.
    Vec3d localOrigin = {0.0, 0.0, 0.0};
    double localScale = 1.0;
    // The centre of mass in local coordinates: what the new file's points,
    // triangleVertices and centredModel are moved by.
    Vec3 localCentre = {0.0f, 0.0f, 0.0f};

    // Byte offset in the input file just after the "[" that opens the point list.
    std::size_t pointListStart = 0;
    std::size_t pointCount = 0;

    // 9 floats per triangle (x, y, z of three corners), faces in file order.
    // In local coordinates after the VRML reader (empty after an import and
    // while the exact values are worked out); made anew, moved to the centre of
    // mass, by the sampling (see moveMesh).
    std::vector<float> triangleVertices;

    // The mesh as read, in local coordinates: 3 floats per point, 3 point
    // numbers per triangle, wound as read. For input read through the importer
    // (not VRML) this is the mesh that the new file lists, points at one
    // position welded into one.
    bool imported = false;
    // Read as a VRML scene through Coin (vrmlscene.h), and why: the new file is
    // the input's text moved to the centre of mass as a whole.
    bool scene = false;
    std::string sceneReason;
    unsigned sceneShapes = 0;
    // The format, where the file holds its coordinates as 32-bit floats ("binary
    // STL", "VRML"); empty where they were read in double.
    std::string floatFormat;
    // Faces of the file with fewer than three distinct corners, left out.
    std::size_t skippedFaces = 0;
    std::vector<float> meshPoints;
    std::vector<std::uint32_t> meshTriangles;

    // The mesh as read (in local coordinates), and the mesh moved to its
    // centre of mass. Owned here. The computation moves the hierarchy of
    // rawModel into centredModel; rawModel is then a new, empty model.
    std::unique_ptr<CollisionModel3D> rawModel;
    std::unique_ptr<CollisionModel3D> centredModel;

    // Results, valid when hasMassProperties. centreOfMass is in input
    // coordinates (rounded to float); inertiaTensor is per unit mass, about the
    // centre of mass, in the mesh axes, and boundingRadius the largest distance
    // of a triangle corner from the centre of mass (-1 before the
    // computation), both in local units (times localScale squared and
    // localScale in input units).
    bool hasMassProperties = false;
    Vec3 centreOfMass = {0.0f, 0.0f, 0.0f};
    Matrix3 inertiaTensor = {};
    float boundingRadius = -1.0f;

    // Number of grid nodes found inside the body by the last sampling pass, and
    // the volume of the samples (count times step cubed, local units), the
    // mean of the centre-of-mass passes.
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
    Vec3d centre;
    for (int k = 0; k < 3; ++k)
        centre[k] = state.localOrigin[k] + state.localScale * state.localCentre[k];
    return centre;
}

// Coordinate x (input coordinates, axis k) in local coordinates, rounded to
// float: the input less localOrigin over localScale, worked out in double.
inline float localCoordinate(const ToolState& state, double x, int k)
{
    return static_cast<float>((x - state.localOrigin[k]) / state.localScale);
}

// Coordinate x of an input point on axis k as the new file writes it: in
// local coordinates, moved to the centre of mass in float as a mesh near the
// origin has always been moved, then back to input units.
inline double movedCoordinate(const ToolState& state, float x, int k)
{
    const float local = state.localOrigin[k] == 0.0 && state.localScale == 1.0
                            ? x
                            : localCoordinate(state, x, k);
    return double(local - state.localCentre[k]) * state.localScale;
}

}  // namespace inertial

#endif
