/*
 * Checks orientShells on closed meshes whose volumes are known in advance. Each case passes its
 * mesh through analyseTopology and orientShells, compares the counts of turned triangles and
 * shells, then hands the turned result to exactMassProperties and compares the outcome with a
 * volume worked out by hand or with the intact mesh. The first test varies the winding and nesting
 * of whole shells, the second the winding of single triangles within one shell.
 */
#include "tools/inertial/shells.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/inertial/testmeshes.h"
#include "tools/inertial/exactmass.h"

namespace inertial {
namespace {

using testing::Mesh;
using testing::boxMesh;
using testing::merged;

// Swapping the last two corners of each triangle reverses its winding, and with it the sign of the
// enclosed volume; the points stay as they are.
Mesh turned(Mesh m)
{
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) std::swap(m.triangles[t + 1], m.triangles[t + 2]);
    return m;
}

ShellOrientation orient(const Mesh& m)
{
    const std::vector<std::uint32_t> numbers = m.pointNumbers();
    return orientShells(m.points, numbers, analyseTopology(m.points, numbers));
}

ExactMassProperties exactOf(const Mesh& m, const ShellOrientation& o)
{
    return exactMassProperties(m.points, m.pointNumbers(), o.turned);
}

// The three boxes share a centre but no points, so merging them gives separate nested shells.
// Their volumes are 8, 0.7^3 = 0.343 and 0.2^3 = 0.008.
const Mesh kOuter = boxMesh({-1, -1, -1}, {1, 1, 1});
const Mesh kInner = boxMesh({-0.35f, -0.35f, -0.35f}, {0.35f, 0.35f, 0.35f});
const Mesh kCore = boxMesh({-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});

TEST(Shells, EachShellIsTurnedToItsNestingUnlessTheWindingMeansAnotherSolid)
{
    const double hollow = 8 - 0.7 * 0.7 * 0.7;
    const struct {
        const char* name;
        Mesh mesh;
        std::size_t shellsTurned, sameWoundInner;
        double asWound, byParity;
    } cases[] = {
        {"a box", kOuter, 0, 0, 8, 8},
        {"a box inside out", turned(kOuter), 1, 0, 8, 8},
        {"a hollow box", merged(kOuter, turned(kInner)), 0, 0, hollow, hollow},
        {"a hollow box inside out", merged(turned(kOuter), kInner), 2, 0, hollow, hollow},
        {"two boxes apart, one inside out",
         merged(kOuter, turned(boxMesh({3, 0, 0}, {4, 1, 1}))), 1, 0, 7, 9},
        {"an inner box wound like the outer one", merged(kOuter, kInner), 0, 1, 8.343, hollow},
        {"a core in a hollow box, all wound outward", merged(merged(kOuter, turned(kInner)), kCore),
         0, 0, hollow + 0.008, hollow + 0.008},
        {"a core wound like the hollow around it",
         merged(merged(kOuter, turned(kInner)), turned(kCore)), 0, 1, hollow - 0.008, hollow + 0.008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellOrientation o = orient(c.mesh);
        EXPECT_EQ(o.facesTurned, 0u);
        EXPECT_EQ(o.shellsTurned, c.shellsTurned);
        EXPECT_EQ(o.sameWoundInner, c.sameWoundInner);
        // As wound, signed volumes add up and the total loses its sign: a box inside out sums to
        // -8 but is expected as 8, and two boxes apart give 8 - 1 = 7. By parity, nesting alone
        // decides: 8 - 0.343 + 0.008 = 7.665 with the core.
        EXPECT_NEAR(o.volumeAsWound, c.asWound, 1e-5);
        EXPECT_NEAR(o.volumeByParity, c.byParity, 1e-5);
        // The exact values: of the solid the sampling sees, or else of the solid as wound.
        EXPECT_NEAR(exactOf(c.mesh, o).volume, o.windingDiffersFromParity() ? c.asWound : c.byParity,
                    1e-5);
    }
}

TEST(Shells, TrianglesWoundAgainstTheirShellAreTurned)
{
    // A sphere with four triangles in ten turned at random, and a box with two.
    const Mesh sphere = testing::sphereMesh(1.5f, {0.2f, 0.1f, -0.3f}, 24, 13);
    Mesh shuffled = sphere;
    std::mt19937 random(7);
    std::size_t changed = 0;
    for (std::size_t t = 0; t < shuffled.triangles.size(); t += 3)
        if (random() % 10 < 4) {
            std::swap(shuffled.triangles[t + 1], shuffled.triangles[t + 2]);
            ++changed;
        }
    Mesh twoFlipped = boxMesh({4, -1, -1}, {6, 1, 1});
    std::swap(twoFlipped.triangles[1], twoFlipped.triangles[2]);
    std::swap(twoFlipped.triangles[4], twoFlipped.triangles[5]);
    // The expected count is that of the minority in a shell: turning the flipped box leaves 10 of
    // 12 triangles wound inward, yet still 2 to turn. The shuffle must therefore change fewer than
    // half for its count to match.
    const struct {
        const char* name;
        Mesh mesh, reference;
        std::size_t facesTurned;
    } cases[] = {
        {"a sphere of shuffled winding", shuffled, sphere, changed},
        {"a box with two triangles flipped", twoFlipped, boxMesh({4, -1, -1}, {6, 1, 1}), 2},
        {"the same box inside out", turned(twoFlipped), boxMesh({4, -1, -1}, {6, 1, 1}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellOrientation o = orient(c.mesh);
        EXPECT_EQ(o.facesTurned, c.facesTurned);
        EXPECT_FALSE(o.windingDiffersFromParity());
        const ExactMassProperties got = exactOf(c.mesh, o);
        const ExactMassProperties want = exactMassProperties(c.reference.corners());
        EXPECT_NEAR(got.volume, want.volume, 1e-9);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got.centre[i], want.centre[i], 1e-9);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.inertia[i][j], want.inertia[i][j], 1e-9);
        }
    }
}

}  // namespace
}  // namespace inertial
