// The memory the tool allows itself for a mesh, and what a file's mesh needs
// of it: a file whose mesh would need more is refused before anything is
// allocated for it, and a reader whose mesh outgrows it stops with a message,
// where going on would end in a failed allocation or the kernel's killer.
#ifndef VOIDRUN_TOOLS_INERTIAL_MEMORYBUDGET_H
#define VOIDRUN_TOOLS_INERTIAL_MEMORYBUDGET_H

#include <cstdint>
#include <string>

namespace inertial {

// Memory a run takes at its peak for a triangle (its point numbers, the ray
// model and its build, the checks of the mesh) and for a point (as read in
// double, then as float): a closed mesh, a point to two triangles, takes about
// 60 bytes a triangle (bench/inertial/memory.sh).
constexpr std::uint64_t kBytesPerTriangle = 48;
constexpr std::uint64_t kBytesPerPoint = 24;

constexpr std::uint64_t meshBytes(std::uint64_t triangles, std::uint64_t points)
{
    return triangles * kBytesPerTriangle + points * kBytesPerPoint;
}

// Memory for a byte of a file read whole by a library (Assimp, Coin) or by
// the VRML section reader: its text, and the mesh it can describe.
constexpr std::uint64_t kBytesPerTextByte = 16;
// The most bytes of text a triangle takes in the text formats the tool reads
// line by line (OBJ, OFF, text STL, PLY): a text STL facet in full double
// precision takes some 400. A text file holds at least its size over this
// many triangles, or is not a mesh.
constexpr std::uint64_t kMostTextPerTriangle = 512;

// The memory the tool allows itself for a mesh (bytes): what the machine has
// available, within the limits set on the process (the memory limit of its
// control group, its address space under ulimit -v, less what it holds
// already). The environment variable INERTIAL_MEMORY (bytes, or a number
// followed by K, M or G) lowers it, on a machine shared with other work.
std::uint64_t memoryBudget();

// The message refusing a file whose mesh needs more memory than the budget,
// or "" when it fits. what names the mesh ("its 60000000 triangles").
std::string refusalIfTooLarge(std::uint64_t needed, std::uint64_t budget, const std::string& what);

// The message of a reader that stops where the mesh it reads outgrows the
// budget, or "" while it fits (meshBytes).
std::string outgrown(std::uint64_t triangles, std::uint64_t points, std::uint64_t budget);

}  // namespace inertial

#endif
