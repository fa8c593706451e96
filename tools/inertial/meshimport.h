// Meshes in the formats people commonly have (STL, OBJ, PLY, OFF and whatever
// else Assimp reads): every mesh of the file, moved by the transforms of the
// nodes that hold it, merged into one triangle mesh. VRML files keep the
// tool's own reader.
#ifndef VOIDRUN_TOOLS_INERTIAL_MESHIMPORT_H
#define VOIDRUN_TOOLS_INERTIAL_MESHIMPORT_H

#include <iosfwd>
#include <string>

#include "tools/inertial/isolatedimport.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/toolstate.h"

namespace inertial {

// Whether the file goes to the importer rather than the tool's own reader: not
// VRML (no "#VRML" header, no .wrl or .vrml name) and of an extension the
// importer knows. zdroj is the file opened for reading; its read position is
// left at the start.
bool importerReads(const std::string& fileName, std::istream& zdroj);

// Reads the file through the importer and prints a short report to out. On Ok
// the state holds what readMesh leaves (box of the points, triangles, finalised
// rawModel) and, as the mesh of the new file, meshPoints and meshTriangles
// (points at the same position welded into one). On failure a message is
// printed and the state is left as it was.
//
// The header is first checked against the file's size (importcheck.h); a
// binary STL is then read here, any other file by Assimp in a child process
// (isolatedimport.h) under the limits given, or by default those of
// limitsFor(the file's content).
ReadResult importMesh(ToolState& state, const std::string& fileName, std::ostream& out,
                      const ImportLimits* limits = nullptr);

// Reads a VRML file as the scene Coin draws (vrmlscene.h), in a child process
// as the importer's, and prints a short report; reason is why the section
// reader was not used. On Ok the state holds the mesh as importMesh leaves it,
// marked as a scene (ToolState::scene).
ReadResult readScene(ToolState& state, const std::string& fileName, const std::string& reason,
                     std::ostream& out);

}  // namespace inertial

#endif
