// VRML read as VRML: through Coin, the scene as it is drawn. The tool's own
// section reader (meshreader.h) takes the first point list and face list of a
// file as they stand; a file whose body is drawn otherwise (moved by
// transforms, made of several shapes or of primitives, reused, gzipped) is
// read here instead, and measured as drawn.
#ifndef VOIDRUN_TOOLS_INERTIAL_VRMLSCENE_H
#define VOIDRUN_TOOLS_INERTIAL_VRMLSCENE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace inertial {

// Whether the start of a file (at least its first two bytes) is gzip's.
bool isGzipped(std::string_view head);

// Why the section reader would not see the body of this VRML 2.0 text as
// drawn: a short English phrase ("transforms", "2 shapes", ...), or empty when
// it would (or when the text is no VRML 2.0: no "#VRML V2.0" header).
std::string sceneReason(std::string_view text);

struct VrmlTriangles {
    bool ok = false;
    std::string message;          // why not, when not ok
    unsigned shapes = 0;          // shapes that gave triangles
    std::vector<double> corners;  // 9 a triangle, the scene's root coordinates
};

// Reads the file with Coin (gzipped or not) and collects the triangles of every
// shape as drawn: each corner through the transforms above its shape, in
// double. Initialises Coin; meant for a child process (isolatedimport.h).
VrmlTriangles readVrmlScene(const std::string& fileName);

}  // namespace inertial

#endif
