/*
 * Generates cube meshes and builds two repeatable benchmark scenes from them: blocks flying in a
 * closed cage, and blocks lying on its floor. One grid generator feeds both a Coin node tree and
 * the annotated VRML files that a BoxSceneFiles object keeps on Coin's search path while it lives.
 * The scene builders refer to those files by name alone, so such an object must exist first, its
 * cage sized by the half-width function that matches the builder. Both builders seed their random
 * generator afresh on each call.
 */
#include "bench/engine/boxscene.h"

#include "apps/cage/scene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <vector>

namespace bench {
namespace {

struct Mesh
{
    // Faces share no points, so those on the cube's edges are stored once per face: k = 4 gives 6
    // × 25 = 150 points.
    std::vector<SbVec3f> points;
    std::vector<int> triangles;  // three corner indices per triangle
};

// Each face is a grid of (k + 1)² points spanned by two edge directions whose cross product is
// the outward normal.
Mesh cubeMesh(int k, float half, bool inward)
{
    const SbVec3f X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const struct { SbVec3f origin, u, v; } faces[6] = {
        {SbVec3f(1, -1, -1), Y, Z}, {SbVec3f(-1, -1, -1), Z, Y},
        {SbVec3f(-1, 1, -1), Z, X}, {SbVec3f(-1, -1, -1), X, Z},
        {SbVec3f(-1, -1, 1), X, Y}, {SbVec3f(-1, -1, -1), Y, X}};
    Mesh mesh;
    const float step = 2 * half / k;
    for (const auto& f : faces) {
        const int base = static_cast<int>(mesh.points.size());
        for (int j = 0; j <= k; ++j)
            for (int i = 0; i <= k; ++i)
                mesh.points.push_back(half * f.origin + (i * step) * f.u + (j * step) * f.v);
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < k; ++i) {
                // `base` skips the points of the earlier faces, and a row is k + 1 points long:
                // with k = 4, j = 1, i = 2 the corners are base + 7, 8, 12 and 13.
                const int p00 = base + j * (k + 1) + i;
                const int p10 = p00 + 1;
                const int p01 = p00 + k + 1;
                const int p11 = p01 + 1;
                // The outward order makes each triangle's normal follow u × v; swapping its last
                // two corners turns the normal towards the centre.
                if (inward)
                    mesh.triangles.insert(mesh.triangles.end(), {p00, p11, p10, p00, p01, p11});
                else
                    mesh.triangles.insert(mesh.triangles.end(), {p00, p10, p11, p00, p11, p01});
            }
    }
    return mesh;
}

// The mesh as a VRML 2.0 file followed by its mass-property annotation: a cube's tensor per
// unit mass (edge² / 6 on the diagonal), its box and 1.02 × its corner distance.
void writeAnnotatedCube(const std::string& file, const Mesh& mesh, float half)
{
    std::ofstream out(file);
    out << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n  coord Coordinate { point [\n";
    for (const SbVec3f& p : mesh.points) out << "    " << p[0] << " " << p[1] << " " << p[2] << ",\n";
    out << "  ] }\n  coordIndex [\n";
    for (size_t t = 0; t < mesh.triangles.size(); t += 3)
        out << "    " << mesh.triangles[t] << ", " << mesh.triangles[t + 1] << ", "
            << mesh.triangles[t + 2] << ", -1,\n";
    // For half = 1 this is 4 / 6 = 0.667, and the radius written below is 1.02 × 1.732 = 1.767.
    const float inertia = (2 * half) * (2 * half) / 6;
    out << "  ] } }\nWorldInfo {\n  info\n  [\n"
        << "    " << inertia << " 0 0\n    0 " << inertia << " 0\n    0 0 " << inertia << ",\n"
        << "    " << -half << " " << -half << " " << -half << ",\n"
        << "    " << half << " " << half << " " << half << ",\n"
        << "    " << 1.02 * half * std::sqrt(3.0) << ",\n  ]\n  title \"IT&BB\"\n}\n";
}

// Between block centres. The blocks' bounding radii add up to about 3.53, so neighbours start with
// their spheres apart; a spacing below that would lose this.
const int GRID_SPACING = 5;

// Smallest side whose cube holds the bodies: 8 gives 2, 32 gives 4. The 1e-9 keeps a root that
// comes out a hair above a whole number from being rounded up to the next side.
int gridSide(int bodies)
{
    return static_cast<int>(std::ceil(std::cbrt(static_cast<double>(bodies)) - 1e-9));
}

}  // namespace

// The caller must ref the result, whose reference count is still zero. Coin's fields copy the
// arrays, so the local mesh may go on return.
SoSeparator* subdividedCube(int k, float half, bool inward)
{
    const Mesh mesh = cubeMesh(k, half, inward);
    auto* root = new SoSeparator;
    auto* coords = new SoCoordinate3;
    coords->point.setValues(0, static_cast<int>(mesh.points.size()), mesh.points.data());
    std::vector<int32_t> index;
    // Coin ends each polygon at an index of -1.
    for (size_t t = 0; t < mesh.triangles.size(); t += 3)
        index.insert(index.end(), {mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2], -1});
    auto* faces = new SoIndexedFaceSet;
    faces->coordIndex.setValues(0, static_cast<int>(index.size()), index.data());
    root->addChild(coords);
    root->addChild(faces);
    return root;
}

BoxSceneFiles::BoxSceneFiles(int k, float cageHalf)
{
    // A writable array, since mkdtemp replaces the X's in place.
    char name[] = "/tmp/voidrun-bench-XXXXXX";
    if (!mkdtemp(name)) std::abort();
    dir = name;
    writeAnnotatedCube(dir + "/" + block(), cubeMesh(k, 1, false), 1);
    // The cage needs no subdivision: two triangles per wall, facing inwards.
    writeAnnotatedCube(dir + "/" + cage(), cubeMesh(1, cageHalf, true), cageHalf);
    SoInput::addDirectoryFirst(dir.c_str());
}

BoxSceneFiles::~BoxSceneFiles()
{
    SoInput::removeDirectory(dir.c_str());
    std::remove((dir + "/" + block()).c_str());
    std::remove((dir + "/" + cage()).c_str());
    // Removes the directory only once it is empty, hence after both files.
    std::remove(dir.c_str());
}

// 8 bodies give side 2 and a half width of 6.5, with the outermost centres at 2.5.
float cageHalfFor(int bodies)
{
    // Blocks (half edge 1) at ±2.5, ±7.5, ...: a margin of 1.5 between block and wall.
    return GRID_SPACING * gridSide(bodies) / 2.0f + 1.5f;
}

namespace {

int floorSide(int bodies)
{
    return static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bodies)) - 1e-9));
}

// The box row of the box programs, with the benchmark's cage mesh at its own size.
cage::Table cageRow()
{
    const int BOTH = DISPLAY_SHAPE | COLLISION_SHAPE;
    const SbVec3f zero(0, 0, 0);
    return {{BoxSceneFiles::cage(), BOTH, KIND_SCENERY, cage::UNSET, cage::UNSET, true, cage::KEEP,
             cage::KEEP, zero, true, zero, 0, zero, 0, zero, 1.0f, false, false}};
}

// A block row of cage-blocks: sphere-tested, mass set, the annotation's radius.
cage::BodyRow blockRow(const SbVec3f& at, const SbVec3f& velocity, float mass)
{
    const int BOTH = DISPLAY_SHAPE | COLLISION_SHAPE;
    const SbVec3f zero(0, 0, 0);
    // Values are matched to the row's fields by position, so their order must follow the
    // declaration of BodyRow.
    return {BoxSceneFiles::block(), BOTH, KIND_BODY, 1, cage::UNSET, false, mass, cage::KEEP, at,
            true, velocity, 0, zero, 0, zero, 1.0f, false, false};
}

}  // namespace

float cageHalfOfFloorFor(int bodies)
{
    return GRID_SPACING * floorSide(bodies) / 2.0f + 1.5f;
}

void buildFloorScene(SGOManager& manager, int bodies)
{
    cage::Table table = cageRow();
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0, 1);
    const int side = floorSide(bodies);
    const float first = -GRID_SPACING * (side - 1) / 2.0f;
    // Must use the same half width as the cage file, or the blocks start inside the floor or well
    // above it. For 4 bodies it is -6.5 + 1.001 = -5.499, leaving a gap of 0.001.
    const float onFloor = -cageHalfOfFloorFor(bodies) + 1.001f;  // the blocks' half edge is 1
    for (int n = 0; n < bodies; ++n)
        table.push_back(blockRow(SbVec3f(first + GRID_SPACING * (n % side), onFloor,
                                         first + GRID_SPACING * (n / side)),
                                 SbVec3f(0, 0, 0), 10.0f + 90.0f * unit(random)));
    int nextId = 0;
    cage::buildScene(manager, table, nullptr, nextId);
}

void buildBoxScene(SGOManager& manager, int bodies)
{
    // The cage row comes first, which makes it object 0; the blocks follow in grid order.
    cage::Table table = cageRow();
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(-1, 1);
    const int side = gridSide(bodies);
    const float first = -GRID_SPACING * (side - 1) / 2.0f;
    for (int n = 0; n < bodies; ++n) {
        // n counts along x, then y, then z: with side 2, block 5 has steps 1, 0, 1 and sits at
        // (2.5, -2.5, 2.5).
        const SbVec3f at(first + GRID_SPACING * (n % side), first + GRID_SPACING * (n / side % side),
                         first + GRID_SPACING * (n / (side * side)));
        SbVec3f direction(unit(random), unit(random), unit(random));
        direction.normalize();
        // Maps a draw from -1..1 to 10..100, so 0 gives 55. Each block takes four draws, so block
        // n gets the same direction and mass whatever the number of bodies.
        const float mass = 10.0f + 90.0f * (unit(random) + 1) / 2;
        table.push_back(blockRow(at, 8.0f * direction, mass));
    }
    int nextId = 0;
    cage::buildScene(manager, table, nullptr, nextId);
}

}  // namespace bench
