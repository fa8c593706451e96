/*
 * Streams one shape as VRML text in a single pass: header and material, then the points, then the
 * triangles. Both lists keep the mesh's own order, because a triangle refers to its corners by
 * their position in the point list. Colours, crease angle and coordinates go through number();
 * indices are written as they are.
 */
#include "tools/meshgen/vrml.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace meshgen {

namespace {

// Six significant digits, as the tool writes them back; never "-0".
std::string number(double v)
{
    // %.6g keeps tiny values, so rounding residue such as -6e-17 would print in full; this turns
    // it, and negative zero, into a plain 0.
    if (std::fabs(v) < 5e-7) v = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

}  // namespace

void writeVrml(const ShapeFile& shape, std::ostream& out)
{
    // The tool finds the mesh by its keywords alone, so the comments must not use them.
    out << "#VRML V2.0 utf8\n"
        << "# " << shape.fileName << ": " << shape.description << "\n"
        << "# Made by tools/meshgen; moved to its centre of mass and annotated by inertial.\n"
        << "Shape {\n"
        << "  appearance Appearance {\n"
        << "    material Material {\n"
        << "      diffuseColor " << number(shape.colour.r) << ' ' << number(shape.colour.g) << ' '
        << number(shape.colour.b) << "\n"
        << "      specularColor 0.3 0.3 0.3\n"
        << "      shininess 0.25\n"
        << "    }\n"
        << "  }\n"
        << "  geometry IndexedFaceSet {\n"
        << "    ccw TRUE\n"
        << "    solid TRUE\n"
        << "    creaseAngle " << number(shape.creaseAngle) << "\n"
        << "    coord Coordinate {\n"
        << "      point [\n";
    const auto& points = shape.mesh.points();
    for (size_t i = 0; i < points.size(); ++i) {
        out << "        " << number(points[i].x) << ' ' << number(points[i].y) << ' '
            << number(points[i].z) << (i + 1 < points.size() ? ",\n" : " ]\n");
    }
    out << "    }\n"
        << "    coordIndex [\n";
    const auto& triangles = shape.mesh.triangles();
    for (size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        // The -1 ends each face. With ccw and solid both TRUE, corner order decides which side is
        // visible, so it must not change.
        out << "      " << t[0] << ", " << t[1] << ", " << t[2] << ", -1"
            << (i + 1 < triangles.size() ? ",\n" : " ]\n");
    }
    out << "  }\n"
        << "}\n";
}

}  // namespace meshgen
