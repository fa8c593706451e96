// Writer of the annotated copy of the input mesh: the file's own text with the
// point list moved to the centre of mass, followed by the "IT&BB" WorldInfo
// node that the simulation reads back (inertia tensor per unit mass, bounding
// box, bounding radius).
#ifndef VOIDRUN_TOOLS_INERTIAL_MESHWRITER_H
#define VOIDRUN_TOOLS_INERTIAL_MESHWRITER_H

#include <iosfwd>
#include <string>
#include <string_view>

#include "common/outputnames.h"
#include "tools/inertial/toolstate.h"

namespace inertial {

// The "IT&BB" node as text, twelve lines, each ended by a line break. The
// values are given in local units and written times scale (the tensor times
// its square), in double.
std::string annotationNode(const Matrix3& inertiaTensor, const Vec3& boxMin, const Vec3& boxMax,
                           float boundingRadius, double scale = 1.0);

// The VRML text without its WorldInfo nodes titled "IT&BB" (a DEF name before
// one goes with it); a node alone on its lines takes those lines along. Every
// other byte is kept.
std::string withoutAnnotations(std::string_view text);

// Writes newFileName(fileName) from the input file and the results in state
// (which must hold mass properties); for an imported mesh, a new VRML file
// named importedFileName(fileName) with the moved mesh. The file appears whole or not at all: it
// is written under a temporary name beside it and renamed. Returns false, with
// a message on out, when nothing could be written.
bool writeAnnotatedMesh(const ToolState& state, const std::string& fileName, std::ostream& out);

// The name of the file that writeAnnotatedMesh writes for the input fileName.
std::string writtenFileName(const ToolState& state, const std::string& fileName);

}  // namespace inertial

#endif
