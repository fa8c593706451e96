// meshgen: writes the shipped meshes (raw, before the mass-property tool has moved and
// annotated them), the explosion texture, and the sampling step to use for each mesh.
//
//   meshgen OUTPUT_DIRECTORY
#include "tools/meshgen/explosion.h"
#include "tools/meshgen/shapes.h"
#include "tools/meshgen/vrml.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The mass-property tool starts its sampling grid half a step, less a 333rd of a step, below
// the mesh's box. With a step of extent / (n + 2/333) the grid along the longest extent is then
// symmetric about the middle of the box, so a symmetric body samples to its true centre: with
// a plain extent / n every node sits a 333rd of a step off and the snapped surface crossings
// pull the centre about a sixth of a step towards the low corner, which would open seams
// between tunnel pieces.
double samplingStep(const meshgen::ShapeFile& shape)
{
    double extent = 0;
    for (int axis = 0; axis < 3; ++axis) {
        double low = 1e300, high = -1e300;
        for (const meshgen::Vec3& p : shape.mesh.points()) {
            const double c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            low = std::min(low, c);
            high = std::max(high, c);
        }
        extent = std::max(extent, high - low);
    }
    return extent / (shape.divisions + 2.0 / 333.0);
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    out.close();
    if (!out) std::cerr << "meshgen: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::cerr << "usage: meshgen OUTPUT_DIRECTORY\n"
                     "Writes the raw meshes (*.wrl), test.tga and sampling.txt (one line per\n"
                     "mesh: file name and the step to give the mass-property tool).\n";
        return argc == 2 ? 0 : 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    try {
        std::string steps;
        for (const meshgen::ShapeFile& shape : meshgen::allShapes()) {
            std::ostringstream text;
            meshgen::writeVrml(shape, text);
            if (!writeFile(dir + shape.fileName, text.str())) return 1;
            char line[128];
            std::snprintf(line, sizeof line, "%s %.9g\n", shape.fileName.c_str(),
                          samplingStep(shape));
            steps += line;
        }
        if (!writeFile(dir + "sampling.txt", steps)) return 1;
        std::ostringstream tga;
        meshgen::writeTga(meshgen::explosionFrames(), tga);
        if (!writeFile(dir + "test.tga", tga.str())) return 1;
    } catch (const std::exception& e) {
        std::cerr << "meshgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
