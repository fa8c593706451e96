// Where an added mesh may start: clear of the walls and of the bodies already in the box.
#include "apps/cage/addedbody.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const SbVec3f LOW(-25, -25, -25), HIGH(25, 25, 25);

TEST(AddedBody, FreePlaceNearestTheCentre)
{
    SbVec3f place;
    ASSERT_TRUE(cage::findFreePlace(LOW, HIGH, 2, {}, place));
    EXPECT_EQ(place, SbVec3f(0, 0, 0));

    // The centre taken: the nearest clear lattice point, clear of the ball and inside the walls.
    const std::vector<cage::Ball> others = {{SbVec3f(0, 0, 0), 4}, {SbVec3f(7, 0, 0), 2}};
    ASSERT_TRUE(cage::findFreePlace(LOW, HIGH, 2, others, place));
    for (const cage::Ball& o : others) EXPECT_GT((place - o.centre).length(), 2 + o.radius);
    for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(place[a]), 25 - 2);
    EXPECT_LT(place.length(), 12) << "near the centre, not in a corner";
}

TEST(AddedBody, NoPlaceInAFullOrSmallBox)
{
    SbVec3f place;
    EXPECT_FALSE(cage::findFreePlace(LOW, HIGH, 30, {}, place)) << "larger than the box";
    EXPECT_FALSE(cage::findFreePlace(LOW, HIGH, 2, {{SbVec3f(0, 0, 0), 60}}, place)) << "the box is full";
}

// Many places one after another (--add FILE:N, a rain of drops): each inside the walls and clear
// of the bodies there and of every place handed out before; the first is the one findFreePlace
// gives, and once the coarse lattice is taken the finer one goes on.
TEST(AddedBody, ManyPlacesClearOfOneAnother)
{
    const std::vector<cage::Ball> others = {{SbVec3f(0, 0, 0), 4}, {SbVec3f(10, 10, 10), 3}};
    const float radius = 1.2f;
    SbVec3f first;
    ASSERT_TRUE(cage::findFreePlace(LOW, HIGH, radius, others, first));
    cage::FreePlaces places(LOW, HIGH, radius, others);
    std::vector<SbVec3f> taken;
    for (SbVec3f p; places.take(p);) taken.push_back(p);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken[0], first);
    EXPECT_GT(taken.size(), 7u * 7 * 7) << "more than the coarse lattice holds";
    // Bodies far away, or whose simulation has come apart, take no place in the box.
    const float nan = std::nanf("");
    cage::FreePlaces beside(LOW, HIGH, radius, {{SbVec3f(1e30f, 0, 0), 1}, {SbVec3f(nan, nan, nan), 1}});
    SbVec3f centre;
    ASSERT_TRUE(beside.take(centre));
    EXPECT_LT(centre.length(), 1e-4f) << "the centre";
    for (size_t i = 0; i < taken.size(); ++i) {
        for (int a = 0; a < 3; ++a) EXPECT_LE(std::fabs(taken[i][a]), 25 - radius);
        for (const cage::Ball& o : others) EXPECT_GT((taken[i] - o.centre).length(), radius + o.radius);
        for (size_t j = 0; j < i; ++j) ASSERT_GT((taken[i] - taken[j]).length(), 2 * radius) << i << " " << j;
    }
}

}  // namespace
