#include "tools/inertial/sampling.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/inertial/testmeshes.h"
#include "tools/inertial/collisionmodel.h"
#include "tools/inertial/exactmass.h"
#include "tools/inertial/meshreader.h"

namespace inertial {
namespace {

using testing::Mesh;

// Reads the mesh into a fresh state with the given settings.
void load(ToolState& state, const Mesh& mesh, float step, int precision)
{
    std::istringstream in(testing::vrmlText(mesh));
    std::ostringstream report;
    ASSERT_EQ(readMesh(state, in, report), ReadResult::Ok);
    state.step = step;
    state.precision = precision;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Sampling, RoundToRoundsHalvesAwayFromZero)
{
    const struct {
        double value;
        int decimals;
        float expected;
    } cases[] = {{2.5, 0, 3}, {-2.5, 0, -3}, {2.4999, 0, 2}, {-0.4, 0, -0},
                 {0, 0, 0},   {1.25, 1, 1.3f}, {-1.25, 1, -1.3f}, {3.14159, 2, 3.14f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(roundTo(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}

// The box (4, -1, -1)-(6, 1, 1) with step 0.1: the grid starts at 3.9503 on x,
// 20 by 20 columns hit the body, and each counts 21 nodes.
TEST(Sampling, BoxPassAlongZ)
{
    ToolState state;
    load(state, testing::boxMesh({4, -1, -1}, {6, 1, 1}), 0.1f, 1);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    const std::vector<std::string> lines = linesOf(out.str());
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "krok: 0.1");
    EXPECT_EQ(lines[1], "presnost: 1");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Vypocet teziste: ");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "Vypocet skonci po 22 \"*\" :");
    EXPECT_EQ(lines[6], std::string(23, '*'));
    EXPECT_EQ(lines[7].rfind("Teziste x:", 0), 0u);

    EXPECT_EQ(state.lastPassSamples, 8400);  // the inertia pass runs on the same grid
    EXPECT_NEAR(state.centreOfMass[0], 5.0f, 0.001f);
    EXPECT_NEAR(state.centreOfMass[1], 0.0f, 0.001f);
    EXPECT_NEAR(state.centreOfMass[2], -0.05f, 0.001f);
}

TEST(Sampling, PassesRunInTheirOrderAndAnnounceTheirOwnFirstAxis)
{
    // 2 by 1 by 1: the (y, z; x) pass walks 12 steps across y, the others 22 across x.
    ToolState state;
    load(state, testing::boxMesh({4, -0.5f, -0.5f}, {6, 0.5f, 0.5f}), 0.1f, 3);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    std::vector<std::string> announced, centres;
    for (const std::string& line : linesOf(out.str())) {
        if (line.rfind("Vypocet skonci po ", 0) == 0) announced.push_back(line);
        if (line.rfind("Teziste x:", 0) == 0) centres.push_back(line);
    }
    const std::vector<std::string> expected = {
        "Vypocet skonci po 12 \"*\" :", "Vypocet skonci po 22 \"*\" :",
        "Vypocet skonci po 22 \"*\" :", "Vypocet skonci po 12 \"*\" :",
        "Vypocet skonci po 22 \"*\" :", "Vypocet skonci po 22 \"*\" :"};
    EXPECT_EQ(announced, expected);
    // (y, z; x) is half a step low along x and exact across.
    ASSERT_EQ(centres.size(), 3u);
    float x, y, z;
    ASSERT_EQ(std::sscanf(centres[0].c_str(), "Teziste x:%f y:%f z:%f", &x, &y, &z), 3);
    EXPECT_NEAR(x, 4.95f, 0.001f);
    EXPECT_NEAR(y, 0.0f, 0.001f);
    EXPECT_NEAR(z, 0.0f, 0.001f);
}

TEST(Sampling, ReportLayout)
{
    ToolState state;
    load(state, testing::boxMesh({0, 0, 0}, {1, 1, 1}), 0.25f, 1);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    const std::string report = out.str();
    // Tensor rows: three entries right-aligned in fields of ten.
    const std::size_t at = report.find("Vysledny moment setrvacnosti:\n");
    ASSERT_NE(at, std::string::npos);
    const std::vector<std::string> rows = linesOf(report.substr(at));
    ASSERT_EQ(rows.size(), 5u);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(rows[r].size(), 30u) << rows[r];
    EXPECT_EQ(rows[4], "");
    EXPECT_NE(report.find("\nVysledne teziste x:"), std::string::npos);
    EXPECT_NE(report.find("Vypocet momentu setrvacnosti: \n\n"), std::string::npos);
}

TEST(Sampling, LongStarLinesBreakEveryHundred)
{
    ToolState state;
    load(state, testing::boxMesh({0, 0, 0}, {1, 0.05f, 0.05f}), 0.0095f, 1);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    const std::vector<std::string> lines = linesOf(out.str());
    EXPECT_EQ(lines[5], "Vypocet skonci po 107 \"*\" :");
    EXPECT_EQ(lines[6], std::string(100, '*') + " 100");
    EXPECT_EQ(lines[7], std::string(8, '*'));
}

TEST(Sampling, NegativeStepDividesTheLongestExtent)
{
    ToolState state;
    load(state, testing::boxMesh({0, 0, 0}, {10, 4, 2}), -20, 1);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    EXPECT_EQ(linesOf(out.str())[0], "krok: 0.5");
}

// Error of a run against the exact integrals: centre over the longest extent,
// tensor over its largest entry.
std::pair<double, double> errors(const Mesh& mesh, int divisions)
{
    ToolState state;
    load(state, mesh, -static_cast<float>(divisions), 3);
    double extent = 0;
    for (int i = 0; i < 3; ++i) extent = std::max(extent, double(state.boxMax[i]) - state.boxMin[i]);
    std::ostringstream out;
    EXPECT_TRUE(computeMassProperties(state, out));
    const ExactMassProperties exact = exactMassProperties(mesh.corners());
    double centre = 0, inertia = 0, largest = 0;
    for (int i = 0; i < 3; ++i) {
        centre = std::max(centre, std::fabs(state.centreOfMass[i] - exact.centre[i]));
        for (int j = 0; j < 3; ++j) {
            inertia = std::max(inertia, std::fabs(state.inertiaTensor[i][j] - exact.inertia[i][j]));
            largest = std::max(largest, std::fabs(exact.inertia[i][j]));
        }
    }
    return {centre / extent, inertia / largest};
}

TEST(Sampling, BoxApproachesTheClosedForm)
{
    // Box 2 x 1.5 x 3: centre (2, 2.75, 4.5), Ixx = (1.5^2 + 3^2) / 12, ...
    const Mesh box = testing::boxMesh({1, 2, 3}, {3, 3.5f, 6});
    const ExactMassProperties exact = exactMassProperties(box.corners());
    EXPECT_NEAR(exact.centre[1], 2.75, 1e-9);
    EXPECT_NEAR(exact.inertia[0][0], (1.5 * 1.5 + 9) / 12, 1e-9);
    const auto coarse = errors(box, 32);
    const auto fine = errors(box, 128);
    // Along each column the snapped span sits half a step low: with three
    // column directions the centre is off by a sixth of a step at most.
    EXPECT_LT(coarse.first, 1.0 / 32 / 6 * 1.01);
    EXPECT_LT(fine.first, 1.0 / 128 / 6 * 1.01);
    EXPECT_LT(coarse.second, 0.03);
    EXPECT_LT(fine.second, 0.008);
}

TEST(Sampling, SphereApproachesTheExactIntegrals)
{
    const Mesh sphere = testing::sphereMesh(2.0f, {0.3f, -0.2f, 0.1f}, 96, 48);
    const ExactMassProperties exact = exactMassProperties(sphere.corners());
    // The tessellation is close to the sphere: I = 2/5 r^2 on the diagonal.
    EXPECT_NEAR(exact.inertia[0][0], 0.4 * 4, 0.02);
    const auto coarse = errors(sphere, 32);
    const auto fine = errors(sphere, 64);
    EXPECT_LT(coarse.first, 1e-3);
    EXPECT_LT(fine.first, 1e-3);
    EXPECT_LT(coarse.second, 0.04);
    EXPECT_LT(fine.second, 0.6 * coarse.second);  // first order in the step
}

TEST(Sampling, MeshIsMovedToItsCentreOfMass)
{
    ToolState state;
    load(state, testing::boxMesh({4, -1, -1}, {6, 1, 1}), 0.1f, 1);
    const std::vector<float> before = state.triangleVertices;
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(state, out));
    EXPECT_TRUE(state.triangleVertices.empty());  // made for the preview only
    moveCorners(state);
    ASSERT_EQ(state.triangleVertices.size(), before.size());
    float radius = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_FLOAT_EQ(state.triangleVertices[i], before[i] - state.centreOfMass[i % 3]);
    }
    for (std::size_t i = 0; i < before.size(); i += 3)
        radius = std::max(radius, std::hypot(state.triangleVertices[i], state.triangleVertices[i + 1],
                                             state.triangleVertices[i + 2]));
    EXPECT_FLOAT_EQ(state.boundingRadius, radius);
    // The box of the moved corners, widened as for sampling.
    EXPECT_NEAR(state.boxMin[0], -1.0003f - 0.0497f, 1e-4f);
    EXPECT_NEAR(state.boxMax[0], 0.9997f + 0.1503f, 1e-4f);
    EXPECT_EQ(state.centredModel->triangleCount(), 12u);
    EXPECT_TRUE(state.hasMassProperties);
}

TEST(Sampling, NoSampleInsideTheBodyIsReportedNotDividedBy)
{
    const struct {
        const char* name;
        Mesh mesh;
        float step;
    } cases[] = {
        {"step larger than the body", testing::boxMesh({0, 0, 0}, {1, 1, 1}), 5.0f},
        {"a single open triangle", Mesh{{0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2}}, 0.1f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState state;
        load(state, c.mesh, c.step, 1);
        std::ostringstream out;
        EXPECT_FALSE(computeMassProperties(state, out));
        EXPECT_NE(out.str().find("Uvnitr telesa nelezi zadny bod mrizky, vysledek nelze spocitat.\n"),
                  std::string::npos);
        EXPECT_EQ(out.str().find("nan"), std::string::npos);
        EXPECT_FALSE(state.hasMassProperties);
    }
}

TEST(Sampling, StepOfZeroFromAFlatPointSetIsRefused)
{
    ToolState state;
    load(state, Mesh{{1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 2}}, -10, 1);
    std::ostringstream out;
    EXPECT_FALSE(computeMassProperties(state, out));
    EXPECT_EQ(out.str(), "Krok vysel 0, vypocet nelze provest.\n");
}

// A box far from the origin on some axis: the box of the grid is the mesh's own (a fixed
// start value would stretch it to the mesh), and near 10^6, where floats lie 1/16 apart, the
// grid is laid about the mesh's middle. The centre then lies within a step of the exact one and
// the tensor is that of the same box near the origin.
TEST(Sampling, FarFromTheOriginTheGridIsTheMeshsOwn)
{
    const Mesh near = testing::boxMesh({-1, -1, -1}, {1, 1, 1});
    ToolState reference;
    load(reference, near, -16, 3);
    std::ostringstream ignored;
    ASSERT_TRUE(computeMassProperties(reference, ignored));
    const struct {
        const char* name;
        float x, y, z;
        float step;
    } cases[] = {
        {"2e4, divisions", 2e4f, 2e4f, 2e4f, -16}, {"2e4, a step", 2e4f, 2e4f, 2e4f, 0.125f},
        {"1e6, divisions", 1e6f, 1e6f, 1e6f, -16}, {"-1e6 on x only", -1e6f, 6, -2, -16},
        {"1e6, a step", 1e6f, 1e6f, 1e6f, 0.125f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState state;
        load(state, testing::boxMesh({c.x - 1, c.y - 1, c.z - 1}, {c.x + 1, c.y + 1, c.z + 1}),
             c.step, 3);
        // The box in local coordinates: about the mesh's middle, wherever it lies.
        EXPECT_EQ(state.boxMin, (Vec3{-1, -1, -1}));
        std::ostringstream out;
        ASSERT_TRUE(computeMassProperties(state, out)) << out.str();
        const Vec3d centre = centreOfMassDouble(state);
        const double exact[3] = {c.x, c.y, c.z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(centre[i], exact[i], 0.125);
            EXPECT_NEAR(centre[i] - exact[i], centreOfMassDouble(reference)[i], 1e-6);
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(state.inertiaTensor[i][j], reference.inertiaTensor[i][j], 1e-6);
        }
        // The moved mesh is the box about its centre of mass, as near the origin.
        moveCorners(state);
        moveCorners(reference);
        ASSERT_EQ(state.triangleVertices.size(), 108u);
        for (std::size_t k = 0; k < state.triangleVertices.size(); ++k)
            EXPECT_NEAR(state.triangleVertices[k], reference.triangleVertices[k], 1e-6);
    }
}

// A face repeated over and over (a mesh lying on itself): every column through it meets its
// copies at one point, counted once, so the box samples as the box alone; the columns through
// the copies cross more of them than the walk holds, and find them by ray queries instead.
TEST(Sampling, AFaceRepeatedBeyondWhatAColumnHoldsSamplesAsTheFaceOnce)
{
    const Mesh box = testing::boxMesh({0, 0, 0}, {2, 3, 4});
    Mesh repeated = box;
    const std::size_t copies = CollisionModel3D::kMostColumnCrossings + 10;
    for (std::size_t n = 0; n < copies; ++n)
        repeated.triangles.insert(repeated.triangles.end(), box.triangles.begin(), box.triangles.begin() + 3);
    ToolState plain, many;
    load(plain, box, -16, 3);
    load(many, repeated, -16, 3);
    std::ostringstream out;
    ASSERT_TRUE(computeMassProperties(plain, out));
    ASSERT_TRUE(computeMassProperties(many, out));
    EXPECT_EQ(many.centreOfMass, plain.centreOfMass);
    EXPECT_EQ(many.inertiaTensor, plain.inertiaTensor);
    EXPECT_EQ(many.sampledVolume, plain.sampledVolume);
    EXPECT_EQ(many.oddColumns, 0);
}

TEST(Sampling, TensorEntriesNeverRunTogether)
{
    std::ostringstream out;
    printTensor({Vec3{0.173611f, 0.000108507f, 0.000108507f}, Vec3{1, -9.86301e-15f, 0},
                 Vec3{-1234567.0f, 2, 3}},
                out);
    EXPECT_EQ(out.str(),
              "  0.173611 0.000108507 0.000108507\n"
              "         1 -9.86301e-15         0\n"
              "-1.23457e+06         2         3\n");
}

TEST(Sampling, TheGridIsEstimatedBeforeItIsSampled)
{
    ToolState state;
    load(state, testing::boxMesh({0, 0, 0}, {2, 1, 1}), -128, 3);
    const GridEstimate grid = estimateGrid(state);
    EXPECT_EQ(grid.passes, 3);
    EXPECT_EQ(grid.nodes[0], 131);  // half a step below the box to one and a half above it
    EXPECT_EQ(grid.nodes[1], 67);
    EXPECT_EQ(grid.columns, 67.0 * 67 + 131.0 * 67 + 131.0 * 67);
    EXPECT_EQ(grid.cells, 3 * 131.0 * 67 * 67);
    EXPECT_LT(grid.seconds, 1);
    state.step = -100000000;
    EXPECT_GT(estimateGrid(state).seconds, kGridCeilingSeconds);
}

}  // namespace
}  // namespace inertial
