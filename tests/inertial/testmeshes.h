// Closed test meshes, shared by the tests and the benchmarks of the
// mass-property tool.
#ifndef VOIDRUN_TESTS_INERTIAL_TESTMESHES_H
#define VOIDRUN_TESTS_INERTIAL_TESTMESHES_H

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace inertial::testing {

// Triangle mesh: 3 floats per point, 3 vertex numbers per outward-wound triangle.
struct Mesh {
    std::vector<float> points;
    std::vector<int> triangles;

    std::size_t triangleCount() const { return triangles.size() / 3; }
    // The vertex numbers as the tool keeps them.
    std::vector<std::uint32_t> pointNumbers() const { return {triangles.begin(), triangles.end()}; }
    // 9 floats per triangle, as the tool's collision model takes them.
    std::vector<float> corners() const
    {
        std::vector<float> out;
        out.reserve(3 * triangles.size());
        for (int v : triangles)
            for (int k = 0; k < 3; ++k) out.push_back(points[3 * v + k]);
        return out;
    }
};

// Axis-aligned box, two triangles per face.
inline Mesh boxMesh(std::array<float, 3> lo, std::array<float, 3> hi)
{
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        m.points.push_back((i & 1) ? hi[0] : lo[0]);
        m.points.push_back((i & 2) ? hi[1] : lo[1]);
        m.points.push_back((i & 4) ? hi[2] : lo[2]);
    }
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}};
    for (const auto& q : quads) {
        m.triangles.insert(m.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    return m;
}

// Latitude-longitude sphere: 2 * slices * (stacks - 1) triangles.
inline Mesh sphereMesh(float radius, std::array<float, 3> centre, int slices, int stacks)
{
    const double pi = std::acos(-1.0);
    Mesh m;
    auto add = [&](double x, double y, double z) {
        m.points.push_back(static_cast<float>(centre[0] + radius * x));
        m.points.push_back(static_cast<float>(centre[1] + radius * y));
        m.points.push_back(static_cast<float>(centre[2] + radius * z));
    };
    add(0, 0, 1);  // north pole: point 0
    for (int t = 1; t < stacks; ++t) {
        const double theta = pi * t / stacks;
        for (int s = 0; s < slices; ++s) {
            const double phi = 2 * pi * s / slices;
            add(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    }
    add(0, 0, -1);  // south pole
    const int south = static_cast<int>(m.points.size() / 3) - 1;
    auto ring = [&](int t, int s) { return 1 + (t - 1) * slices + (s % slices); };
    for (int s = 0; s < slices; ++s) {
        m.triangles.insert(m.triangles.end(), {0, ring(1, s), ring(1, s + 1)});
        for (int t = 1; t + 1 < stacks; ++t) {
            const int a = ring(t, s), b = ring(t, s + 1), c = ring(t + 1, s), d = ring(t + 1, s + 1);
            m.triangles.insert(m.triangles.end(), {a, c, d, a, d, b});
        }
        m.triangles.insert(m.triangles.end(), {south, ring(stacks - 1, s + 1), ring(stacks - 1, s)});
    }
    return m;
}

// Torus about the z axis through centre: ring radius R, tube radius r,
// 2 * around * across triangles.
inline Mesh torusMesh(float R, float r, std::array<float, 3> centre, int around, int across)
{
    const double pi = std::acos(-1.0);
    Mesh m;
    for (int i = 0; i < around; ++i) {
        const double u = 2 * pi * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2 * pi * j / across;
            const double w = R + r * std::cos(v);
            m.points.push_back(static_cast<float>(centre[0] + w * std::cos(u)));
            m.points.push_back(static_cast<float>(centre[1] + w * std::sin(u)));
            m.points.push_back(static_cast<float>(centre[2] + r * std::sin(v)));
        }
    }
    auto id = [&](int i, int j) { return (i % around) * across + (j % across); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
        }
    return m;
}

// Both meshes in one (the second's vertex numbers shifted past the first's).
inline Mesh merged(Mesh a, const Mesh& b)
{
    const int base = static_cast<int>(a.points.size() / 3);
    a.points.insert(a.points.end(), b.points.begin(), b.points.end());
    for (int v : b.triangles) a.triangles.push_back(v + base);
    return a;
}

// A turbine of thin parts: a hub sphere of radius 1 and `blades` flat blades,
// 0.08 thick, from radius 1.15 to 4, turned evenly about the z axis and
// touching nothing.
inline Mesh turbineMesh(int blades)
{
    Mesh m = sphereMesh(1.0f, {0, 0, 0}, 48, 24);
    const double pi = std::acos(-1.0);
    for (int k = 0; k < blades; ++k) {
        Mesh blade = boxMesh({1.15f, -0.04f, -0.5f}, {4.0f, 0.04f, 0.5f});
        const double a = 2 * pi * k / blades, c = std::cos(a), s = std::sin(a);
        for (std::size_t i = 0; i < blade.points.size(); i += 3) {
            const double x = blade.points[i], y = blade.points[i + 1];
            blade.points[i] = static_cast<float>(c * x - s * y);
            blade.points[i + 1] = static_cast<float>(s * x + c * y);
        }
        m = merged(std::move(m), blade);
    }
    return m;
}

// The mesh as a VRML 2.0 file in the form the data pipeline writes: points and
// vertex numbers separated by commas, each face closed by -1.
inline std::string vrmlText(const Mesh& m)
{
    std::ostringstream out;
    out.precision(9);
    out << "#VRML V2.0 utf8\n"
           "Shape {\n"
           "  appearance Appearance { material Material { diffuseColor 0.8 0.8 0.8 } }\n"
           "  geometry IndexedFaceSet {\n"
           "    coord Coordinate { point [ ";
    for (std::size_t i = 0; i < m.points.size(); i += 3) {
        out << (i ? ", " : "") << m.points[i] << ' ' << m.points[i + 1] << ' ' << m.points[i + 2];
    }
    out << " ] }\n    coordIndex [ ";
    for (std::size_t i = 0; i < m.triangles.size(); i += 3) {
        out << (i ? ", " : "") << m.triangles[i] << ", " << m.triangles[i + 1] << ", "
            << m.triangles[i + 2] << ", -1";
    }
    out << " ]\n  }\n}\n";
    return out.str();
}

}  // namespace inertial::testing

#endif
