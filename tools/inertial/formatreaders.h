// The tool's own readers of the mesh formats people have most (OBJ, OFF, text
// STL, PLY): coordinates in double, as these formats hold them, so that a
// closed mesh far from the origin stays closed; what common tools write is
// taken (a byte-order mark, comments anywhere, keywords in capitals, faces of
// fewer than three distinct corners, which are skipped and counted). Each
// reads the file once, line by line, in memory that grows with the mesh only.
#ifndef VOIDRUN_TOOLS_INERTIAL_FORMATREADERS_H
#define VOIDRUN_TOOLS_INERTIAL_FORMATREADERS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace inertial {

enum class MeshFormat { None, Obj, Off, StlText, Ply };

// The format this module reads for a file with this extension (small letters,
// with the dot), or None (a binary STL is read elsewhere).
MeshFormat ownFormat(const std::string& ext);

struct FormatMesh {
    bool ok = false;
    std::string error;            // why not, when not ok
    std::vector<double> points;   // 3 a point, as in the file
    std::vector<std::uint32_t> triangles;  // 3 point numbers a triangle; faces fanned
    std::size_t skippedFaces = 0;  // faces of fewer than three distinct corners
};

// Reads fileName in the format. A mesh that grows past budget bytes of memory
// (memorybudget.h: its points as read, its triangles as a run takes them) ends
// the reading with an error.
FormatMesh readFormat(MeshFormat format, const std::string& fileName, std::uint64_t budget);

}  // namespace inertial

#endif
