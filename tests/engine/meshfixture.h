#pragma once

// Small VRML meshes written to temporary files for the tests.
#include <cstdio>
#include <fstream>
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
