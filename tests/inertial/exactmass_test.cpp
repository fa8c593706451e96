#include "tools/inertial/exactmass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "tests/inertial/testmeshes.h"

namespace inertial {
namespace {

using testing::Mesh;

TEST(ExactMass, BoxAgainstTheClosedForm)
{
    // Box a x b x c: I_xx = (b^2 + c^2) / 12, wherever it stands and however wound.
    for (const float offset : {0.0f, 10000.0f}) {
        SCOPED_TRACE(offset);
        const Mesh box = testing::boxMesh({1 + offset, 2, 3}, {3 + offset, 3.5f, 6});
        Mesh inward = box;
        for (std::size_t t = 0; t < inward.triangles.size(); t += 3)
            std::swap(inward.triangles[t + 1], inward.triangles[t + 2]);
        for (const Mesh& m : {box, inward}) {
            const ExactMassProperties e = exactMassProperties(m.corners());
            EXPECT_NEAR(e.volume, 2 * 1.5 * 3, 1e-9);
            EXPECT_NEAR(e.centre[0], 2 + offset, 1e-9);
            EXPECT_NEAR(e.centre[1], 2.75, 1e-9);
            EXPECT_NEAR(e.centre[2], 4.5, 1e-9);
            EXPECT_NEAR(e.inertia[0][0], (1.5 * 1.5 + 3 * 3) / 12.0, 1e-9);
            EXPECT_NEAR(e.inertia[1][1], (2 * 2 + 3 * 3) / 12.0, 1e-9);
            EXPECT_NEAR(e.inertia[2][2], (2 * 2 + 1.5 * 1.5) / 12.0, 1e-9);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    if (i != j) {
                        EXPECT_EQ(e.inertia[i][j], 0.0);  // noise is cleared
                    }
            EXPECT_EQ(e.longestExtent, 3.0);
        }
    }
}

TEST(ExactMass, SphereAgainstTheClosedForm)
{
    // The inscribed polyhedron of a fine tessellation: within a few parts in
    // ten thousand of the sphere's 4/3 pi r^3 and 2/5 r^2.
    const double r = 2, pi = std::acos(-1.0);
    const ExactMassProperties e =
        exactMassProperties(testing::sphereMesh(2.0f, {0.3f, -0.2f, 0.1f}, 400, 200).corners());
    EXPECT_NEAR(e.volume / (4.0 / 3 * pi * r * r * r), 1, 5e-4);
    EXPECT_NEAR(e.centre[0], 0.3, 1e-6);
    EXPECT_NEAR(e.centre[1], -0.2, 1e-6);
    EXPECT_NEAR(e.centre[2], 0.1, 1e-6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e.inertia[i][i] / (0.4 * r * r), 1, 5e-4);
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_NEAR(e.inertia[i][j], 0, 1e-6);
            }
    }
}

TEST(ExactMass, TorusAgainstTheClosedForm)
{
    // Ring radius R, tube radius r: V = 2 pi^2 R r^2, I_zz = R^2 + 3/4 r^2,
    // I_xx = I_yy = R^2 / 2 + 5/8 r^2. The tessellation is inscribed: its
    // values are low by parts in a thousand.
    const double R = 3, r = 1, pi = std::acos(-1.0);
    const ExactMassProperties e =
        exactMassProperties(testing::torusMesh(3.0f, 1.0f, {1, 2, 3}, 300, 150).corners());
    EXPECT_NEAR(e.volume / (2 * pi * pi * R * r * r), 1, 1e-3);
    EXPECT_NEAR(e.centre[0], 1, 1e-6);
    EXPECT_NEAR(e.centre[2], 3, 1e-6);
    EXPECT_NEAR(e.inertia[2][2] / (R * R + 0.75 * r * r), 1, 1e-3);
    EXPECT_NEAR(e.inertia[0][0] / (R * R / 2 + 0.625 * r * r), 1, 1e-3);
}

TEST(ExactMass, NoVolumeGivesZeros)
{
    const ExactMassProperties e = exactMassProperties({0, 0, 0, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(e.volume, 0);
    EXPECT_EQ(e.inertia[0][0], 0);
    EXPECT_EQ(exactMassProperties({}).volume, 0);
}

}  // namespace
}  // namespace inertial
