#pragma once
// A closed sphere mesh of a chosen size, shared by the collision benchmark and the tests that
// compare the exact mesh test with Coin's intersection action.

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace bench {

// A sphere of radius `radius` about the origin: `segments` around the axis and `rings` bands
// from pole to pole, 2 · segments · (rings − 1) triangles wound outwards. Unreferenced.
inline SoSeparator* uvSphere(int segments, int rings, float radius)
{
    std::vector<SbVec3f> points{SbVec3f(0, radius, 0), SbVec3f(0, -radius, 0)};
    const double pi = 3.14159265358979323846;
    for (int r = 1; r < rings; ++r) {
        const double polar = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double around = 2 * pi * s / segments;
            points.emplace_back(static_cast<float>(radius * std::sin(polar) * std::cos(around)),
                                static_cast<float>(radius * std::cos(polar)),
                                static_cast<float>(radius * std::sin(polar) * std::sin(around)));
        }
    }
    auto at = [segments](int ring, int s) { return 2 + (ring - 1) * segments + s % segments; };
    std::vector<int32_t> index;
    auto triangle = [&index](int a, int b, int c) { index.insert(index.end(), {a, b, c, -1}); };
    for (int s = 0; s < segments; ++s) {
        triangle(0, at(1, s + 1), at(1, s));
        triangle(1, at(rings - 1, s), at(rings - 1, s + 1));
        for (int r = 1; r + 1 < rings; ++r) {
            triangle(at(r, s), at(r, s + 1), at(r + 1, s + 1));
            triangle(at(r, s), at(r + 1, s + 1), at(r + 1, s));
        }
    }
    auto* root = new SoSeparator;
    auto* coords = new SoCoordinate3;
    coords->point.setValues(0, static_cast<int>(points.size()), points.data());
    auto* faces = new SoIndexedFaceSet;
    faces->coordIndex.setValues(0, static_cast<int>(index.size()), index.data());
    root->addChild(coords);
    root->addChild(faces);
    return root;
}

}  // namespace bench
