// Reader of the tool's input mesh: the first "Coordinate" node's "point" list
// and the first "coordIndex" list after it, found by a keyword scan over the
// tokens of the file (everything else is skipped and left untouched).
#ifndef VOIDRUN_TOOLS_INERTIAL_MESHREADER_H
#define VOIDRUN_TOOLS_INERTIAL_MESHREADER_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/inertial/tokenizer.h"
#include "tools/inertial/toolstate.h"

namespace inertial {

enum class ReadResult {
    Ok,
    MissingSection,  // a keyword was not found
    Malformed,       // a list could not be read, or a face names a missing vertex
};

// Reads the mesh from zdroj and prints the report to out. On Ok the state holds
// the bounding box of the points, pointListStart, pointCount, the triangles
// (faces of n corners fanned into n - 2 triangles) also as meshPoints and
// meshTriangles, the finalised rawModel and
// the number of point lists of other Coordinate nodes after the one read;
// on failure a message is printed and the state is left as it was.
ReadResult readMesh(ToolState& state, std::istream& zdroj, std::ostream& out);
// The same on the file's text.
ReadResult readMesh(ToolState& state, const std::string& text, std::ostream& out);

// Makes the state hold this mesh, whichever way it was read: points (3
// coordinates each, at least one; float or double, emptied) in local
// coordinates as meshPoints (see ToolState::localOrigin, which is chosen
// here with localScale), their bounding box and pointCount, triangles (3 point
// numbers each, all within the points) as meshTriangles, in a new, finalised
// rawModel, and, read by the VRML reader (not imported), their corners (9
// floats per triangle) as triangleVertices; an imported mesh, which may be of
// millions of triangles, gets them only when the computation moves it.
// pointListStart and morePointLists are reset to 0, for the VRML reader to set.
template <class Real>
void storeMesh(ToolState& state, std::vector<Real>& points, std::vector<std::uint32_t> triangles,
               bool imported);

// Reads the numbers of a point list whose "[" has just been taken from tokens,
// up to and including the closing "]": three floats per point into coords. On
// failure returns false with a short description in error.
bool readPointList(Tokenizer& tokens, std::vector<float>& coords, std::string& error);

}  // namespace inertial

#endif
