#pragma once

// A temporary mesh directory for the game's tests: annotated cubes under the names the game
// loads, put first in Coin's file search list for the life of the object.
#include <Inventor/SoInput.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fixture {

// A closed, outward-wound cube of half edge `h` centred on its centre of mass, with its mass
// properties: inertia 2h²/3 per unit mass on the diagonal, box ±h, radius h√3.
inline std::string annotatedCube(float h)
{
    std::ostringstream s;
    const float i = 2 * h * h / 3;
    s << "#VRML V2.0 utf8\n"
         "Shape { appearance Appearance { material Material { diffuseColor 0.6 0.6 0.7 } }\n"
         "  geometry IndexedFaceSet {\n"
         "  coord Coordinate { point [";
    for (int k = 0; k < 8; ++k)
        s << ' ' << ((k == 1 || k == 2 || k == 5 || k == 6) ? h : -h) << ' '
          << ((k == 2 || k == 3 || k == 6 || k == 7) ? h : -h) << ' ' << (k >= 4 ? h : -h) << ',';
    s << " ] }\n"
         "  coordIndex [ 0, 3, 2, -1, 0, 2, 1, -1, 4, 5, 6, -1, 4, 6, 7, -1,\n"
         "               0, 1, 5, -1, 0, 5, 4, -1, 3, 7, 6, -1, 3, 6, 2, -1,\n"
         "               0, 4, 7, -1, 0, 7, 3, -1, 1, 2, 6, -1, 1, 6, 5, -1 ] } }\n"
         "WorldInfo { info [ "
      << i << " 0 0 0 " << i << " 0 0 0 " << i << ", " << -h << ' ' << -h << ' ' << -h << ", "
      << h << ' ' << h << ' ' << h << ", " << h * std::sqrt(3.0f) << " ] title \"IT&BB\" }\n";
    return s.str();
}

class MeshDirectory
{
public:
    // Half edges in mesh units. The pieces get different sizes, so that a test can tell which
    // mesh a piece loaded from its bounds.
    MeshDirectory()
    {
        char name[] = "/tmp/voidrun-gauntlet-XXXXXX";
        dir = mkdtemp(name);
        write("CubeS.wrl", 250);
        write("CubeI.wrl", 200);
        write("CubeL.wrl", 150);
        write("Rock.wrl", 10);
        write("Bomber.wrl", 300);
        write("Camera.wrl", 2);
        write("Missile.wrl", 50);
        SoInput::addDirectoryFirst(dir.c_str());
    }
    ~MeshDirectory()
    {
        SoInput::removeDirectory(dir.c_str());
        for (const std::string& f : files) std::remove(f.c_str());
        std::remove(dir.c_str());
    }
    MeshDirectory(const MeshDirectory&) = delete;
    MeshDirectory& operator=(const MeshDirectory&) = delete;

    void write(const std::string& file, float halfEdge)
    {
        const std::string path = dir + "/" + file;
        std::ofstream(path) << annotatedCube(halfEdge);
        files.push_back(path);
    }
    const std::string& path() const { return dir; }

private:
    std::string dir;
    std::vector<std::string> files;
};

}  // namespace fixture
