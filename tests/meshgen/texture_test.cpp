// The explosion texture: a 4 × 4 grid of frames that Coin loads with its alpha channel, in which
// a fireball grows and then fades in the order the sprite plays the frames.
#include "tests/meshgen/gamedata.h"

#include <Inventor/nodes/SoTexture2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

const int GRID = 4;

TEST(ExplosionTexture, IsAnUncompressedTgaWithAlpha)
{
    std::ifstream file(gamedata::dataPath("textures/test.tga"), std::ios::binary);
    ASSERT_TRUE(file);
    unsigned char header[18];
    ASSERT_TRUE(file.read(reinterpret_cast<char*>(header), sizeof header));
    EXPECT_EQ(header[1], 0);        // no colour map
    EXPECT_EQ(header[2], 2);        // uncompressed true colour
    EXPECT_EQ(header[16], 32);      // bits per pixel
    EXPECT_EQ(header[17] & 15, 8);  // alpha bits
}

// What one frame shows: how far the fireball reaches from the frame's centre, how opaque it is
// at most, and whether the frame's border stays clear.
struct Frame {
    float reach = 0;
    int opacity = 0;
    bool clearBorder = true;
};

TEST(ExplosionTexture, CoinLoadsFramesThatGrowThenFadeInPlayingOrder)
{
    gamedata::useDataDirectories();
    auto* texture = new SoTexture2;
    texture->ref();
    texture->filename = "test.tga";  // found through the texture directory, as the sprite finds it
    SbVec2s size;
    int components = 0;
    const unsigned char* pixels = texture->image.getValue(size, components);
    ASSERT_EQ(components, 4);
    ASSERT_EQ(size[0], size[1]);
    ASSERT_EQ(size[0] % GRID, 0);
    const int cell = size[0] / GRID;

    // Frame i is the cell in column i mod 4 and row i div 4, rows counted from t = 0, which is
    // the first row of Coin's image.
    std::vector<Frame> frames(GRID * GRID);
    for (int i = 0; i < GRID * GRID; ++i) {
        Frame& f = frames[i];
        const int left = (i % GRID) * cell, bottom = (i / GRID) * cell;
        for (int y = 0; y < cell; ++y) {
            for (int x = 0; x < cell; ++x) {
                const int alpha = pixels[((bottom + y) * size[0] + left + x) * 4 + 3];
                f.opacity = std::max(f.opacity, alpha);
                if (alpha > 0)
                    f.reach = std::max(f.reach, std::hypot(x + 0.5f - cell / 2.0f, y + 0.5f - cell / 2.0f));
                if ((x == 0 || y == 0 || x == cell - 1 || y == cell - 1) && alpha != 0) f.clearBorder = false;
            }
        }
    }
    for (int i = 0; i < GRID * GRID; ++i) {
        EXPECT_TRUE(frames[i].clearBorder) << "frame " << i;
        if (i > 0) {
            EXPECT_GE(frames[i].reach, frames[i - 1].reach - 1) << "frame " << i << " shrinks";
            EXPECT_LE(frames[i].opacity, frames[i - 1].opacity) << "frame " << i << " brightens";
        }
    }
    EXPECT_LT(frames.front().reach, frames.back().reach / 3) << "the first frame is no spark";
    EXPECT_EQ(frames.front().opacity, 255);
    EXPECT_LT(frames.back().opacity, 255 / 8) << "the last frame has not faded";
    texture->unref();
}

}  // namespace
