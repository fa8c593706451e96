#include "tools/inertial/agreement.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/inertial/testmeshes.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/sampling.h"

namespace inertial {
namespace {

TEST(Agreement, PrincipalMomentsOfSymmetricTensors)
{
    // A tensor turned by 45 degrees about z: diag(1, 3) in the plane, 5 along z.
    const std::array<double, 3> m = principalMoments({{{2, -1, 0}, {-1, 2, 0}, {0, 0, 5}}});
    EXPECT_NEAR(m[0], 1, 1e-12);
    EXPECT_NEAR(m[1], 3, 1e-12);
    EXPECT_NEAR(m[2], 5, 1e-12);
    const std::array<double, 3> flat = principalMoments({{{0.25, 0, 0}, {0, 0.25, 0}, {0, 0, 0}}});
    EXPECT_EQ(flat[0], 0);
}

// The sampled values of a mesh at a number of divisions, judged against its exact values.
Agreement judged(const testing::Mesh& mesh, int divisions, int precision)
{
    ToolState state;
    std::istringstream in(testing::vrmlText(mesh));
    std::ostringstream out;
    EXPECT_EQ(readMesh(state, in, out), ReadResult::Ok);
    const ExactMassProperties exact = exactMassProperties(mesh.corners());
    state.step = -static_cast<float>(divisions);
    state.precision = precision;
    EXPECT_TRUE(computeMassProperties(state, out));
    return judgeAgreement(state, &exact);
}

TEST(Agreement, AGridTooCoarseForTheMeshIsToldAndAFinerOneSuggested)
{
    const testing::Mesh cube = testing::boxMesh({0, 0, 0}, {1, 1, 1});
    const Agreement one = judged(cube, 1, 1);
    EXPECT_TRUE(one.coarse);
    EXPECT_TRUE(one.singular);  // all samples in one column: no moment about it
    EXPECT_EQ(one.suggestedDivisions, 64);
    EXPECT_FALSE(judged(cube, 32, 1).coarse);

    // Blades 0.08 thick, 8 units across: at 128 divisions a blade is hit or missed whole.
    const testing::Mesh turbine = testing::turbineMesh(8);
    const Agreement blades = judged(turbine, 128, 3);
    EXPECT_TRUE(blades.large);
    EXPECT_GT(blades.suggestedDivisions, 128);
    EXPECT_FALSE(judged(turbine, 256, 3).coarse);
    EXPECT_FALSE(judged(testing::sphereMesh(2.0f, {0.3f, -0.2f, 0.1f}, 60, 30), 64, 3).coarse);
}

}  // namespace
}  // namespace inertial
