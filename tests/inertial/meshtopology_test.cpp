#include "tools/inertial/meshtopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/inertial/testmeshes.h"

namespace inertial {
namespace {

using testing::Mesh;

TEST(MeshTopology, WeldsPointsAtTheSamePositionInOrderOfAppearance)
{
    const float xyz[] = {1, 2, 3, 0, 0, 0, 1, 2, 3, -0.0f, 0, -0.0f, 1, 2, 3.0000002f};
    std::size_t distinct = 0;
    EXPECT_EQ(weldPoints(xyz, 5, distinct), (std::vector<std::uint32_t>{0, 1, 0, 1, 2}));
    EXPECT_EQ(distinct, 3u);
}

// Every triangle with corners of its own, as STL files store them.
Mesh unshared(const Mesh& m)
{
    Mesh out;
    for (int v : m.triangles) {
        out.points.insert(out.points.end(), &m.points[3 * v], &m.points[3 * v] + 3);
        out.triangles.push_back(static_cast<int>(out.triangles.size()));
    }
    return out;
}

Mesh changed(Mesh m, const std::function<void(Mesh&)>& change)
{
    change(m);
    return m;
}

// Triangles wound against their neighbours are counted, but a closed mesh can be rewound
// consistently: they do not keep it from bounding a solid.
TEST(MeshTopology, CountsWhatKeepsAMeshFromBoundingASolid)
{
    const Mesh box = testing::boxMesh({0, 0, 0}, {1, 2, 3});
    Mesh two = box;
    for (std::size_t i = 0; i < box.points.size(); ++i) two.points.push_back(box.points[i] + 5);
    for (int v : box.triangles) two.triangles.push_back(v + 8);
    const struct {
        const char* name;
        Mesh mesh;
        MeshDefects expected;
    } cases[] = {
        {"closed box", box, {0, 0, 0}},
        {"closed box, corners not shared", unshared(box), {0, 0, 0}},
        {"two separate boxes", two, {0, 0, 0}},
        {"sphere with poles", testing::sphereMesh(1, {0, 0, 0}, 12, 7), {0, 0, 0}},
        {"torus: a hole through it", testing::torusMesh(3, 1, {0, 0, 0}, 24, 12), {0, 0, 0}},
        {"turbine: thin parts apart", testing::turbineMesh(8), {0, 0, 0}},
        {"inside out: consistent all the same",
         changed(box, [](Mesh& m) {
             for (std::size_t t = 0; t < m.triangles.size(); t += 3)
                 std::swap(m.triangles[t + 1], m.triangles[t + 2]);
         }),
         {0, 0, 0}},
        {"one face missing", changed(box, [](Mesh& m) { m.triangles.resize(30); }), {4, 0, 0}},
        {"one triangle missing", changed(box, [](Mesh& m) { m.triangles.resize(33); }), {3, 0, 0}},
        {"one triangle flipped",
         changed(box, [](Mesh& m) { std::swap(m.triangles[1], m.triangles[2]); }), {0, 0, 1}},
        {"one triangle flipped in the second box",
         changed(two, [](Mesh& m) { std::swap(m.triangles[40], m.triangles[41]); }), {0, 0, 1}},
        {"a triangle twice",
         changed(box, [](Mesh& m) { m.triangles.insert(m.triangles.end(), {0, 2, 3}); }),
         {0, 3, 0}},
        {"a triangle ten thousand times over: its three edges overused",
         changed(box, [](Mesh& m) {
             m.triangles.resize(3);
             for (int n = 1; n < 10000; ++n) m.triangles.insert(m.triangles.end(), {0, 2, 3});
         }),
         {0, 3, 0}},
        {"a triangle collapsed to an edge is no face",
         changed(box, [](Mesh& m) { m.triangles.insert(m.triangles.end(), {0, 2, 0}); }),
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MeshDefects d = findDefects(c.mesh.points, c.mesh.pointNumbers());
        EXPECT_EQ(d.openEdges, c.expected.openEdges);
        EXPECT_EQ(d.overusedEdges, c.expected.overusedEdges);
        EXPECT_EQ(d.flippedFaces, c.expected.flippedFaces);
        EXPECT_EQ(d.closed(), c.expected.closed());
    }
}

// A cone whose side and base are fans of 200 000 triangles each about its apex and the middle of
// its base: every edge is found among the triangles at its lower point, in work that grows with
// their number, not with its square (some 10^11 steps at each of these two points).
TEST(MeshTopology, AConeOfTwoFansOfTwoHundredThousandTrianglesIsClosed)
{
    const int n = 200000;
    Mesh cone;
    cone.points = {0, 0, 1, 0, 0, 0};  // apex, middle of the base
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        cone.points.insert(cone.points.end(), {float(std::cos(a)), float(std::sin(a)), 0.0f});
    }
    for (int i = 0; i < n; ++i) {
        const int p = 2 + i, q = 2 + (i + 1) % n;
        cone.triangles.insert(cone.triangles.end(), {p, q, 0, q, p, 1});
    }
    const MeshTopology topology = analyseTopology(cone.points, cone.pointNumbers());
    EXPECT_TRUE(topology.defects.closed());
    EXPECT_EQ(topology.defects.flippedFaces, 0u);
    EXPECT_EQ(topology.shells, 1u);
}

TEST(MeshTopology, AOneSidedStripCountsAsWoundAgainstItself)
{
    // A Moebius strip of four quads closed by a half twist: no consistent
    // winding exists (it is open as well).
    Mesh strip;
    const int n = 4;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * i / n;
        strip.points.insert(strip.points.end(), {std::cos(a) * 2, std::sin(a) * 2, -0.5f,
                                                 std::cos(a) * 2, std::sin(a) * 2, 0.5f});
    }
    for (int i = 0; i < n; ++i) {
        const int a = 2 * i, b = 2 * i + 1;
        const bool last = i + 1 == n;
        const int c = last ? 1 : 2 * i + 2, d = last ? 0 : 2 * i + 3;  // the twist
        strip.triangles.insert(strip.triangles.end(), {a, c, d, a, d, b});
    }
    const MeshDefects d = findDefects(strip.points, strip.pointNumbers());
    EXPECT_GE(d.flippedFaces, 1u);
    EXPECT_EQ(d.oneSidedPieces, 1u);
    EXPECT_GT(d.openEdges, 0u);
    EXPECT_FALSE(d.closed());
}

}  // namespace
}  // namespace inertial
