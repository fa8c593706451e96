// The format libraries (Assimp, and Coin for VRML scenes) run in a child process of its own, so that
// nothing it does to a bad file can take the tool down: the child reads the
// file and hands the triangles back over a pipe, under a limit of time and of
// memory; a hang, a crash or a runaway allocation in it becomes a message.
#ifndef VOIDRUN_TOOLS_INERTIAL_ISOLATEDIMPORT_H
#define VOIDRUN_TOOLS_INERTIAL_ISOLATEDIMPORT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace inertial {

struct ImportLimits {
    double seconds = 10;             // wall-clock time the child may take
    std::uint64_t bytes = 1ull << 30;  // memory the child may hold beyond what it starts with
};

// Limits for a file with this many bytes of real content (a sparse file's
// holes not counted): some seconds and some hundreds of megabytes for any
// file, and more in proportion to its content.
ImportLimits limitsFor(std::uint64_t contentBytes);

struct IsolatedImport {
    bool ok = false;
    std::string message;  // why not, when not ok
    unsigned meshes = 0;
    std::size_t triangles = 0;
};

// Which library reads the file in the child: Assimp, or Coin for a VRML scene.
enum class ImportReader { Assimp, Coin };

// Reads fileName with the reader in a child process (triangulated, every mesh
// moved by the transforms of the nodes that hold it, in double; points and
// lines left out). expected(n) is called once, before any triangle, with the
// number of triangles to come at most; then triangle(corners) with 9 doubles
// for each triangle, in order. triangle may return false to stop the import
// (the message is then its own). meshes counts Assimp's meshes or Coin's
// shapes.
IsolatedImport importIsolated(const std::string& fileName, const ImportLimits& limits,
                              ImportReader reader,
                              const std::function<void(std::size_t)>& expected,
                              const std::function<bool(const double*, std::string&)>& triangle);

}  // namespace inertial

#endif
