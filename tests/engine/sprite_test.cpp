// The explosion sprite: frame grid, frame period, self-removal and restart.
#include "engine/animatedsprite.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>
#include <gtest/gtest.h>

namespace {

// Runs a sprite whose texture is a grid of 4 by 4 frames at 10 frames a second, so a frame lasts
// 0.1 s. Its graph is not under the parent until a test adds it.
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // New nodes start with a count of zero, so the fixture takes its own reference to keep
        // them alive until TearDown.
        parent->ref();
        camera->ref();
        sprite.setCamera(camera);
        sprite.setParent(parent);
        sprite.setTexture("test.tga", 4);
        sprite.setFrameRate(10);
    }
    void TearDown() override
    {
        parent->unref();
        camera->unref();
    }
    SbVec2f texCoord(int corner) const { return sprite.getTextureCoords()->point[corner]; }

    SoSeparator* parent = new SoSeparator;
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    AnimatedSprite sprite;
};

TEST_F(SpriteTest, CornersFollowTheSize)
{
    sprite.setSize(2);
    // Half the size on each side of the centre. The texture coordinates use the same corner order:
    // left before right, lower pair first.
    const SbVec3f expected[4] = {SbVec3f(-1, -1, 0), SbVec3f(1, -1, 0), SbVec3f(-1, 1, 0),
                                 SbVec3f(1, 1, 0)};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sprite.getCorners()->point[i], expected[i]);
}

TEST_F(SpriteTest, FrameGridRunsAlongSThenUpInT)
{
    // 6 = 1 * 4 + 2, and a cell is 0.25 wide, so s starts at 2 * 0.25 and t at 1 * 0.25.
    sprite.setFrame(6);  // column 2, row 1 of four
    EXPECT_EQ(texCoord(0), SbVec2f(0.5f, 0.25f));
    EXPECT_EQ(texCoord(1), SbVec2f(0.75f, 0.25f));
    EXPECT_EQ(texCoord(2), SbVec2f(0.5f, 0.5f));
    EXPECT_EQ(texCoord(3), SbVec2f(0.75f, 0.5f));
}

TEST_F(SpriteTest, SixteenFramesEachShownOnePeriodThenGone)
{
    parent->addChild(sprite.getGraph());
    sprite.start();
    double t = 1000;
    int changes = 0;
    // Ticks every 0.04 s: a frame changes only once more than 0.1 s has passed since the last.
    double lastChange = 0;
    // The time limit ends the loop if the sprite never stops. With ticks of 0.04 s a change comes
    // at every third tick, so the run takes about 1.9 s.
    while (sprite.isActive() && t < 1010) {
        const int before = sprite.getFrame();
        sprite.tick(t, 0.04);
        if (sprite.getFrame() != before && sprite.isActive()) {
            // The first tick changes the frame at once, so there is no earlier change to measure
            // from.
            if (changes > 0) {
                EXPECT_GT(t - lastChange, 0.1 - 1e-9);
            }
            lastChange = t;
            ++changes;
            EXPECT_EQ(sprite.getFrame(), changes);
            EXPECT_EQ(parent->findChild(sprite.getGraph()), 0);
        }
        t += 0.04;
    }
    // The counter runs one ahead of the cell on show: the first change shows cell 0 and the
    // sixteenth cell 15, whose upper right corner is (1, 1).
    EXPECT_EQ(changes, 16);
    EXPECT_FALSE(sprite.isActive());
    EXPECT_EQ(parent->findChild(sprite.getGraph()), -1);
    EXPECT_EQ(texCoord(3), SbVec2f(1, 1));  // the last frame stays until the next run
}

TEST_F(SpriteTest, TicksWithinAPeriodOnlyPlaceTheSquare)
{
    camera->orientation.setValue(SbRotation(SbVec3f(0, 1, 0), 0.5f));
    sprite.setPosition(1, 2, 3);
    sprite.start();
    sprite.tick(1000, 0);
    EXPECT_EQ(sprite.getFrame(), 1);
    // Only 0.05 s after the last change, half a period, so the frame stays.
    sprite.tick(1000.05, 0);
    EXPECT_EQ(sprite.getFrame(), 1);
}

TEST_F(SpriteTest, RestartWhileAttachedBeginsAgain)
{
    parent->addChild(sprite.getGraph());
    sprite.start();
    sprite.tick(1000, 0);
    sprite.tick(1000.2, 0);
    ASSERT_EQ(sprite.getFrame(), 2);
    sprite.start();
    EXPECT_EQ(sprite.getFrame(), 0);
    sprite.tick(1000.3, 0);
    EXPECT_EQ(sprite.getFrame(), 1);
    // The counter says 1 while cell 0 is on show, as in a first run.
    EXPECT_EQ(texCoord(0), SbVec2f(0, 0));
    EXPECT_EQ(parent->getNumChildren(), 1);
}

}  // namespace
