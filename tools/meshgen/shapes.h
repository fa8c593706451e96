#pragma once

// The shipped meshes: what each looks like, its colour and how finely the mass-property tool
// should sample it.
#include "tools/meshgen/mesh.h"

#include <string>
#include <vector>

namespace meshgen {

struct Colour {
    double r, g, b;
};

struct ShapeFile {
    std::string fileName;     // under data/meshes/
    std::string description;  // one line for the file's header comment
    Colour colour;
    double creaseAngle;  // radians; 0 shades every triangle flat
    int divisions;       // sampling grid cells across the longest extent
    Mesh mesh;
};

// Tunnel pieces and the cage: cubes of edge CELL (the game scales them by 0.1).
constexpr double CELL = 500;
constexpr double HALF_CELL = CELL / 2;
// Half width of the tunnel's octagonal bore (the distance of its flat walls from the axis).
constexpr double BORE = 150;

ShapeFile cage();
ShapeFile straightPiece();
ShapeFile endPiece();
ShapeFile turnPiece();

ShapeFile fighter();
ShapeFile missile();
ShapeFile cameraBody();
ShapeFile cuboid();
ShapeFile block();
ShapeFile diamond();
ShapeFile pyramid();
ShapeFile caltrop();
ShapeFile ring();

// Every shipped mesh, in a fixed order.
std::vector<ShapeFile> allShapes();

}  // namespace meshgen
