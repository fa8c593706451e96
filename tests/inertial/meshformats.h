// The test meshes in the formats people have (STL ASCII and binary, OBJ, OFF, ASCII PLY), for
// the tests, the benchmarks and the generator of large files.
#ifndef VOIDRUN_TESTS_INERTIAL_MESHFORMATS_H
#define VOIDRUN_TESTS_INERTIAL_MESHFORMATS_H

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/inertial/testmeshes.h"

namespace inertial::testing {

// The same mesh in the formats people have.
inline std::string stlText(const Mesh& m)
{
    std::ostringstream out;
    out << "solid box\n";
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
        out << " facet normal 0 0 0\n  outer loop\n";
        for (int k = 0; k < 3; ++k) {
            const float* p = &m.points[3 * m.triangles[t + k]];
            out << "   vertex " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        }
        out << "  endloop\n endfacet\n";
    }
    out << "endsolid box\n";
    return out.str();
}

inline std::string stlBinary(const Mesh& m)
{
    std::string out(80, '\0');
    auto put = [&](const void* data, std::size_t size) {
        out.append(static_cast<const char*>(data), size);
    };
    const auto count = static_cast<std::uint32_t>(m.triangleCount());
    put(&count, 4);
    const float normal[3] = {0, 0, 0};
    const std::uint16_t attributes = 0;
    for (std::size_t t = 0; t < m.triangles.size(); t += 3) {
        put(normal, 12);
        for (int k = 0; k < 3; ++k) put(&m.points[3 * m.triangles[t + k]], 12);
        put(&attributes, 2);
    }
    return out;
}

inline std::string objText(const Mesh& m)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < m.points.size(); i += 3)
        out << "v " << m.points[i] << ' ' << m.points[i + 1] << ' ' << m.points[i + 2] << '\n';
    for (std::size_t t = 0; t < m.triangles.size(); t += 3)
        out << "f " << m.triangles[t] + 1 << ' ' << m.triangles[t + 1] + 1 << ' '
            << m.triangles[t + 2] + 1 << '\n';
    return out.str();
}

// OFF and ASCII PLY share their layout: the points, then "3 a b c" per face.
inline std::string pointsAndFaces(const Mesh& m)
{
    std::ostringstream out;
    for (std::size_t i = 0; i < m.points.size(); i += 3)
        out << m.points[i] << ' ' << m.points[i + 1] << ' ' << m.points[i + 2] << '\n';
    for (std::size_t t = 0; t < m.triangles.size(); t += 3)
        out << "3 " << m.triangles[t] << ' ' << m.triangles[t + 1] << ' ' << m.triangles[t + 2]
            << '\n';
    return out.str();
}

inline std::string offText(const Mesh& m)
{
    return "OFF\n" + std::to_string(m.points.size() / 3) + " " +
           std::to_string(m.triangleCount()) + " 0\n" + pointsAndFaces(m);
}

inline std::string plyText(const Mesh& m)
{
    return "ply\nformat ascii 1.0\nelement vertex " + std::to_string(m.points.size() / 3) +
           "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
           std::to_string(m.triangleCount()) +
           "\nproperty list uchar int vertex_indices\nend_header\n" + pointsAndFaces(m);
}

// Writes text to path as raw bytes; false when the file cannot be written whole.
inline bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace inertial::testing

#endif
