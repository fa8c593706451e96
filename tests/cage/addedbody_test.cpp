// Where an added mesh may start: clear of the walls and of the bodies already in the box.
#include "apps/cage/addedbody.h"

#include <gtest/gtest.h>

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

}  // namespace
