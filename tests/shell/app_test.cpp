// Helpers of the program skeleton.
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace {

// The argument counts hundredths: 5 gives multiples of 0.05, from 0 to 99 * 0.05 = 4.95, never 5
// itself.
TEST(App, RandomUpToTakesOneOfAHundredSteps)
{
    std::srand(1);
    std::set<double> seen;
    for (int i = 0; i < 2000; ++i) {
        const double v = app::randomUpTo(5);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 4.95);
        EXPECT_NEAR(v * 20, std::round(v * 20), 1e-9);  // a multiple of 5/100
        seen.insert(v);
    }
    // 2000 draws make a missed value very unlikely.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(App, LatchFiresOncePerPress)
{
    // The caller keeps the latch between frames; the release in frame 3 re-arms it for frame 4.
    int latch = 0;
    const bool held[] = {true, true, true, false, true, false, false, true};
    const bool fires[] = {true, false, false, false, true, false, false, true};
    for (int frame = 0; frame < 8; ++frame)
        EXPECT_EQ(app::latchedPress(held[frame], latch), fires[frame]) << "frame " << frame;
}

TEST(App, IdentifiersCountUpFromZero)
{
    // The counter is global, so it is reset before counting.
    app::nextObjectId = 0;
    EXPECT_EQ(app::takeObjectId(), 0);
    EXPECT_EQ(app::takeObjectId(), 1);
    EXPECT_EQ(app::nextObjectId, 2);
}

}  // namespace
