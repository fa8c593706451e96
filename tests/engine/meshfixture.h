#pragma once

// Small VRML meshes written to temporary files for the tests.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fixture {

// The cube of edge 2 without any annotation, as VRML 2.0 text.
inline std::string cubeShape()
{
    return "#VRML V2.0 utf8\n"
           "Shape { geometry IndexedFaceSet {\n"
           "  coord Coordinate { point [ -1 -1 -1, 1 -1 -1, 1 1 -1, -1 1 -1,\n"
           "                             -1 -1 1, 1 -1 1, 1 1 1, -1 1 1 ] }\n"
           "  coordIndex [ 0, 3, 2, -1, 0, 2, 1, -1, 4, 5, 6, -1, 4, 6, 7, -1,\n"
           "               0, 1, 5, -1, 0, 5, 4, -1, 3, 7, 6, -1, 3, 6, 2, -1,\n"
           "               0, 4, 7, -1, 0, 7, 3, -1, 1, 2, 6, -1, 1, 6, 5, -1 ] } }\n";
}

// An annotation node in the tool's layout, with the given title and info rows.
inline std::string worldInfo(const std::string& title, const std::string& rows)
{
    return "WorldInfo {\n  info\n  [\n" + rows + "  ]\n  title \"" + title + "\"\n}\n";
}

// The sixteen entries of a tensor diag(1, 2, 3), box (-1..1, -2..2, -3..3), radius 4.
inline std::string standardRows()
{
    return "    1 0 0\n    0 2 0\n    0 0 3,\n    -1 -2 -3,\n    1 2 3,\n    4,\n";
}

// An annotation node for a body centred at its origin: `tensor` diagonal per unit mass, a box
// of half sides `half`, the radius of its farthest corner.
inline std::string annotation(const float tensor[3], const float half[3], float radius)
{
    std::ostringstream rows;
    rows << "    " << tensor[0] << " 0 0\n    0 " << tensor[1] << " 0\n    0 0 " << tensor[2] << ",\n    "
         << -half[0] << " " << -half[1] << " " << -half[2] << ",\n    " << half[0] << " " << half[1] << " "
         << half[2] << ",\n    " << radius << ",\n";
    return worldInfo("IT&BB", rows.str());
}

// A sphere of radius r cut into `segments` around its axis and half as many bands, with its
// mass properties (2/5 r² about every axis).
inline std::string annotatedSphere(int segments, float r)
{
    const int rings = segments / 2;
    std::ostringstream s;
    s << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n";
    s << "0 " << r << " 0,\n0 " << -r << " 0,\n";
    for (int k = 1; k < rings; ++k)
        for (int j = 0; j < segments; ++j) {
            const double polar = M_PI * k / rings, around = 2 * M_PI * j / segments;
            s << r * std::sin(polar) * std::cos(around) << " " << r * std::cos(polar) << " "
              << r * std::sin(polar) * std::sin(around) << ",\n";
        }
    s << "] }\n coordIndex [\n";
    auto at = [segments](int ring, int j) { return 2 + (ring - 1) * segments + j % segments; };
    for (int j = 0; j < segments; ++j) {
        s << "0," << at(1, j + 1) << "," << at(1, j) << ",-1,\n1," << at(rings - 1, j) << "," << at(rings - 1, j + 1)
          << ",-1,\n";
        for (int k = 1; k + 1 < rings; ++k)
            s << at(k, j) << "," << at(k, j + 1) << "," << at(k + 1, j + 1) << ",-1," << at(k, j) << ","
              << at(k + 1, j + 1) << "," << at(k + 1, j) << ",-1,\n";
    }
    s << "] } }\n";
    const float moment = 0.4f * r * r, half[3] = {r, r, r}, tensor[3] = {moment, moment, moment};
    return s.str() + annotation(tensor, half, 1.02f * r);
}

// A box of half sides (x, y, z) about its centre, with its mass properties.
inline std::string annotatedBox(float x, float y, float z)
{
    std::ostringstream s;
    s << "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [\n";
    for (int i = 0; i < 8; ++i) s << (i & 1 ? x : -x) << " " << (i & 2 ? y : -y) << " " << (i & 4 ? z : -z) << ",\n";
    s << "] }\n coordIndex [ 0,2,3,-1, 0,3,1,-1, 4,5,7,-1, 4,7,6,-1, 0,1,5,-1, 0,5,4,-1,\n"
         "  2,6,7,-1, 2,7,3,-1, 0,4,6,-1, 0,6,2,-1, 1,3,7,-1, 1,7,5,-1 ] } }\n";
    const float half[3] = {x, y, z};
    const float tensor[3] = {(y * y + z * z) / 3, (x * x + z * z) / 3, (x * x + y * y) / 3};
    return s.str() + annotation(tensor, half, 1.02f * std::sqrt(x * x + y * y + z * z));
}

// Writes `text` to a fresh temporary file and removes it when the object goes.
class TempFile
{
public:
    explicit TempFile(const std::string& text)
    {
        char name[] = "/tmp/voidrun-test-XXXXXX.wrl";
        const int fd = mkstemps(name, 4);
        path = name;
        ::close(fd);
        std::ofstream(path) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* name() const { return path.c_str(); }

private:
    std::string path;
};

}  // namespace fixture
