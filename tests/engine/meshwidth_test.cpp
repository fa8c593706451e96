// The smallest width of a body over all directions, against closed forms, and the thickness a
// body takes from it.
#include "collision_fixtures.h"
#include "engine/meshwidth.h"
#include "engine/scenegraphobject.h"

#include <Inventor/SbRotation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<SbVec3f> boxCorners(SbVec3f half)
{
    std::vector<SbVec3f> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? half[0] : -half[0], i & 2 ? half[1] : -half[1], i & 4 ? half[2] : -half[2]);
    return p;
}

std::vector<SbVec3f> turned(std::vector<SbVec3f> points, const SbRotation& turn, SbVec3f shift = SbVec3f(0, 0, 0))
{
    for (SbVec3f& p : points) {
        turn.multVec(p, p);
        p += shift;
    }
    return points;
}

// A turn that leaves no face of a box along an axis.
const SbRotation SKEW = SbRotation(SbVec3f(1, 0, 0), 0.7f) * SbRotation(SbVec3f(0, 1, 0), 0.6f) *
                        SbRotation(SbVec3f(0, 0, 1), 0.5f);

TEST(SmallestWidth, ClosedForms)
{
    const double a = 3;  // the tetrahedron's edge
    const std::vector<SbVec3f> tetrahedron = {SbVec3f(1, 1, 1), SbVec3f(1, -1, -1), SbVec3f(-1, 1, -1),
                                              SbVec3f(-1, -1, 1)};  // edge 2√2
    std::vector<SbVec3f> scaledTetrahedron;
    for (const SbVec3f& p : tetrahedron) scaledTetrahedron.push_back(p * static_cast<float>(a / (2 * std::sqrt(2.0))));
    std::vector<SbVec3f> ring;  // a flat ring of 64 points, radius 2, and its copy 0.3 above
    for (int k = 0; k < 64; ++k) {
        const float t = 2 * static_cast<float>(M_PI) * k / 64;
        ring.emplace_back(2 * std::cos(t), 0, 2 * std::sin(t));
        ring.emplace_back(2 * std::cos(t), 0.3f, 2 * std::sin(t));
    }
    const struct { const char* name; std::vector<SbVec3f> points; double width; } cases[] = {
        {"cube", boxCorners(SbVec3f(1, 1, 1)), 2},
        {"turned plank far from the origin", turned(boxCorners(SbVec3f(5, 0.5f, 0.25f)), SKEW, SbVec3f(40, -7, 3)), 0.5},
        // Between two opposite edges, a/√2, thinner than the height over a face, a√(2/3).
        {"regular tetrahedron", scaledTetrahedron, a / std::sqrt(2.0)},
        {"turned flat ring", turned(ring, SKEW), 0.3},
        {"points in a plane", turned(boxCorners(SbVec3f(2, 1, 0)), SKEW), 0},
        {"one point", {SbVec3f(1, 2, 3)}, 0},
    };
    for (const auto& c : cases) {
        const double w = smallestWidth(c.points);
        EXPECT_LE(w, c.width * (1 + 1e-5) + 1e-6) << c.name << ": not a lower bound";
        EXPECT_GE(w, c.width * 0.98 - 1e-6) << c.name;
    }
}

// A plate turned against the axes is as thin as it is, however wide its box.
TEST(SmallestWidth, ABodysThicknessIsItsWidthNotItsBox)
{
    const std::vector<SbVec3f> corners = turned(boxCorners(SbVec3f(2, 2, 0.25f)), SKEW);
    SbVec3f lo = corners[0], hi = corners[0];
    for (const SbVec3f& p : corners)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
    std::vector<int> triangles = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                  2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    SceneGraphObject* plate = fixtures::makeBody(fixtures::makeMesh(corners, triangles), lo, hi);
    for (int a = 0; a < 3; ++a) EXPECT_GT(hi[a] - lo[a], 1.5f);
    EXPECT_LE(plate->getThickness(), 0.5f * (1 + 1e-5f));
    EXPECT_GE(plate->getThickness(), 0.49f);
    delete plate;
}

}  // namespace
