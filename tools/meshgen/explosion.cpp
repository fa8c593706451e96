#include "tools/meshgen/explosion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace meshgen {

namespace {

// A repeatable pseudo-random value in [-1, 1] for three integers (no global state, so the
// texture comes out the same on every run).
double lattice(int a, int b, int c)
{
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^
                 static_cast<uint32_t>(c) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xffff) / 32767.5 - 1.0;
}

double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise round a circle: `cells` lattice values per turn, blended smoothly.
double ringNoise(double angle, int cells, int seed)
{
    const double x = (angle / (2 * 3.14159265358979) + 0.5) * cells;
    const int i = static_cast<int>(std::floor(x));
    const double f = smooth(x - i);
    return lattice((i % cells + cells) % cells, seed, 1) * (1 - f) +
           lattice(((i + 1) % cells + cells) % cells, seed, 1) * f;
}

// Value noise over the plane with lattice spacing `cell` pixels.
double planeNoise(double x, double y, double cell, int seed)
{
    const double u = x / cell, v = y / cell;
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    const double fu = smooth(u - i), fv = smooth(v - j);
    const double bottom = lattice(i, j, seed) * (1 - fu) + lattice(i + 1, j, seed) * fu;
    const double top = lattice(i, j + 1, seed) * (1 - fu) + lattice(i + 1, j + 1, seed) * fu;
    return bottom * (1 - fv) + top * fv;
}

struct Rgb {
    double r, g, b;
};

// Colour of fire at temperature t in [0, 1]: smoke, deep red, orange, yellow, white.
Rgb fireColour(double t)
{
    static const Rgb ramp[] = {{0.22, 0.2, 0.19}, {0.7, 0.12, 0.03}, {1.0, 0.45, 0.05},
                               {1.0, 0.85, 0.3},  {1.0, 1.0, 0.9}};
    const double x = std::clamp(t, 0.0, 1.0) * 4;
    const int i = std::min(static_cast<int>(x), 3);
    const double f = x - i;
    return {ramp[i].r * (1 - f) + ramp[i + 1].r * f, ramp[i].g * (1 - f) + ramp[i + 1].g * f,
            ramp[i].b * (1 - f) + ramp[i + 1].b * f};
}

unsigned char byte(double v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

Image explosionFrames()
{
    const int frames = FRAMES_ACROSS * FRAMES_ACROSS;
    Image image;
    image.width = image.height = FRAMES_ACROSS * FRAME_SIZE;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / (frames - 1);
        // Grows fast, then slowly; stays opaque while hot, then cools to smoke and fades. The
        // rim (with its ripple) stays inside the cell, so the cell's border is transparent.
        const double radius = 0.42 * FRAME_SIZE * (0.22 + 0.78 * (1 - std::pow(1 - t, 3)));
        const double heat = 1 - 0.75 * t;
        const double opacity = t < 0.4 ? 1.0 : std::pow((1.05 - t) / 0.65, 1.5);
        const int left = (frame % FRAMES_ACROSS) * FRAME_SIZE;
        const int bottom = (frame / FRAMES_ACROSS) * FRAME_SIZE;
        for (int y = 0; y < FRAME_SIZE; ++y) {
            for (int x = 0; x < FRAME_SIZE; ++x) {
                const double dx = x + 0.5 - FRAME_SIZE / 2.0, dy = y + 0.5 - FRAME_SIZE / 2.0;
                const double rim = radius * (1 + 0.1 * ringNoise(std::atan2(dy, dx), 11, frame));
                const double r = std::sqrt(dx * dx + dy * dy) / rim;
                if (r >= 1) continue;
                const double swirl = planeNoise(x, y, 7, frame);
                const double temperature =
                    heat * std::pow(1 - r * r, 0.7) + 0.15 * swirl * (1 - 0.5 * t);
                const Rgb c = fireColour(temperature);
                const double edge = smooth(std::clamp((1 - r) / 0.3, 0.0, 1.0));
                const double alpha = opacity * edge;
                unsigned char* p =
                    &image.rgba[(static_cast<size_t>(bottom + y) * image.width + left + x) * 4];
                p[0] = byte(c.r);
                p[1] = byte(c.g);
                p[2] = byte(c.b);
                p[3] = byte(alpha);
            }
        }
    }
    return image;
}

void writeTga(const Image& image, std::ostream& out)
{
    unsigned char header[18] = {};
    header[2] = 2;  // uncompressed true colour
    header[12] = static_cast<unsigned char>(image.width & 0xff);
    header[13] = static_cast<unsigned char>(image.width >> 8);
    header[14] = static_cast<unsigned char>(image.height & 0xff);
    header[15] = static_cast<unsigned char>(image.height >> 8);
    header[16] = 32;  // bits per pixel
    header[17] = 8;   // 8 alpha bits; origin at the bottom left
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    // Pixels are stored blue, green, red, alpha, bottom row first, as our rows already are.
    std::vector<unsigned char> bgra(image.rgba.size());
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        bgra[i] = image.rgba[i + 2];
        bgra[i + 1] = image.rgba[i + 1];
        bgra[i + 2] = image.rgba[i];
        bgra[i + 3] = image.rgba[i + 3];
    }
    out.write(reinterpret_cast<const char*>(bgra.data()), static_cast<std::streamsize>(bgra.size()));
}

}  // namespace meshgen
