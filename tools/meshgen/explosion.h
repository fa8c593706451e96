#pragma once

// The explosion texture: a grid of frames of a fireball that grows, then cools and fades.
#include <ostream>
#include <vector>

namespace meshgen {

struct Image {
    int width = 0, height = 0;
    // RGBA, 8 bits each, rows from the bottom up (row 0 is texture coordinate t = 0).
    std::vector<unsigned char> rgba;
};

// FRAMES_ACROSS × FRAMES_ACROSS frames of FRAME_SIZE pixels; frame i lies in column
// i mod FRAMES_ACROSS and row i div FRAMES_ACROSS, rows counted upwards, as the sprite plays them.
constexpr int FRAMES_ACROSS = 4;
constexpr int FRAME_SIZE = 64;

Image explosionFrames();
// Uncompressed true-colour TGA with 8 alpha bits, stored bottom row first.
void writeTga(const Image& image, std::ostream& out);

}  // namespace meshgen
