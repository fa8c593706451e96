// Checks of a mesh file's header against the file's size, made before any
// format library sees the file: a header that claims more than the file can
// hold, or that never ends, is refused at once with a message, instead of
// sending the library into a hang or an allocation of gigabytes.
#ifndef VOIDRUN_TOOLS_INERTIAL_IMPORTCHECK_H
#define VOIDRUN_TOOLS_INERTIAL_IMPORTCHECK_H

#include <cstdint>
#include <string>
#include <string_view>

namespace inertial {

// Bytes of a file's start that the checks look at: a header longer than this
// is refused.
constexpr std::size_t kHeaderBytes = 64 * 1024;

struct HeaderCheck {
    bool ok = true;
    std::string message;  // why not, when not ok
    // A binary STL file: its triangle count (the file is exactly 84 + 50 bytes each).
    bool binaryStl = false;
    std::uint32_t stlTriangles = 0;
    // The faces and vertices the header claims (binary STL, PLY, OFF; 0 where it claims none).
    std::uint64_t faces = 0;
    std::uint64_t vertices = 0;
};

// Checks the start of a file (head: up to kHeaderBytes of it) of the given
// size whose extension (small letters, with the dot) is ext: STL (text, or
// binary of exactly the size its count needs), PLY (a header ended by
// end_header whose elements fit in the rest of the file at their smallest)
// and OFF (counts whose vertices and faces fit at their smallest). Other
// extensions pass.
HeaderCheck checkImportHeader(const std::string& ext, std::string_view head, std::uint64_t size);

}  // namespace inertial

#endif
