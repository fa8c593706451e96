#include "tools/inertial/meshimport.h"
#include "common/outputnames.h"

#include <assimp/Importer.hpp>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "tools/inertial/hugepages.h"
#include "tools/inertial/importcheck.h"
#include "tools/inertial/meshtopology.h"

namespace inertial {

namespace {

// Extension of the file name part, with its dot, in small letters ("" if none).
std::string extensionOf(const std::string& fileName)
{
    const std::size_t dot = extensionStart(fileName);
    std::string ext = dot == std::string::npos ? "" : fileName.substr(dot);
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext;
}

// Triangles as they come, welded at once: the mesh of the new file, with no
// list of corners held meanwhile.
struct Receiver {
    PointWelder welder;
    std::vector<std::uint32_t> triangles;

    bool add(const float* corners, std::string& why)
    {
        for (int i = 0; i < 9; ++i) {
            if (!std::isfinite(corners[i])) {
                why = "a coordinate is not a finite number";
                return false;
            }
        }
        for (int k = 0; k < 3; ++k) triangles.push_back(welder.add(corners + 3 * k));
        return true;
    }
};

// Bytes of a file that hold data: a sparse file's holes are not counted.
std::uint64_t contentBytes(const struct stat& info)
{
    const auto allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
    return std::min(static_cast<std::uint64_t>(info.st_size), allocated);
}

// A binary STL file, whose size its header's count has been checked against:
// 80 bytes, the count, then 50 bytes a triangle (normal, three corners, two
// bytes of attributes), read in blocks.
bool readBinaryStl(const std::string& fileName, std::uint32_t count, Receiver& mesh,
                   std::string& why)
{
    std::ifstream in(fileName, std::ios::binary);
    in.seekg(84);
    reserveHuge(mesh.triangles, 3 * std::size_t(count));
    constexpr std::size_t kBlock = 16384;
    std::vector<char> block(50 * kBlock);
    for (std::uint32_t done = 0; done < count;) {
        const std::size_t n = std::min<std::size_t>(kBlock, count - done);
        if (!in.read(block.data(), static_cast<std::streamsize>(50 * n))) {
            why = "the file ended before its last triangle";
            return false;
        }
        for (std::size_t t = 0; t < n; ++t) {
            float corners[9];
            std::memcpy(corners, &block[50 * t + 12], sizeof corners);
            if (!mesh.add(corners, why)) return false;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return true;
}

}  // namespace

bool importerReads(const std::string& fileName, std::istream& zdroj)
{
    char head[5] = {};
    zdroj.read(head, sizeof head);
    const bool vrmlHeader = zdroj.gcount() == 5 && std::string(head, 5) == "#VRML";
    zdroj.clear();
    zdroj.seekg(0);
    const std::string ext = extensionOf(fileName);
    if (vrmlHeader || ext == ".wrl" || ext == ".vrml" || ext.empty()) return false;
    return Assimp::Importer().IsExtensionSupported(ext);
}

ReadResult importMesh(ToolState& state, const std::string& fileName, std::ostream& out,
                      const ImportLimits* limits)
{
    out << "\n";
    auto failed = [&](const std::string& why) {
        out << "Import failed: " << why << " !!!\n";
        return ReadResult::Malformed;
    };

    // The header against the file's size, before any library sees the file.
    struct stat info;
    std::ifstream file(fileName, std::ios::binary);
    if (::stat(fileName.c_str(), &info) != 0 || !file) return failed("the file cannot be read");
    std::string head(kHeaderBytes, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(file.gcount()));
    file.close();
    const HeaderCheck check =
        checkImportHeader(extensionOf(fileName), head, static_cast<std::uint64_t>(info.st_size));
    if (!check.ok) return failed(check.message);

    // A binary STL is read here; everything else by the library, in a process of its own.
    Receiver mesh;
    unsigned meshes = 1;
    std::string why;
    if (check.binaryStl) {
        if (!readBinaryStl(fileName, check.stlTriangles, mesh, why)) return failed(why);
    } else {
        const ImportLimits own = limitsFor(contentBytes(info));
        // A count the library cannot have read from a file of this size is not reserved for.
        const std::uint64_t room = contentBytes(info) + (1u << 20);
        const IsolatedImport imported = importIsolated(
            fileName, limits != nullptr ? *limits : own,
            [&](std::size_t count) { reserveHuge(mesh.triangles, 3 * std::min<std::uint64_t>(count, room)); },
            [&](const float* corners, std::string& message) { return mesh.add(corners, message); });
        if (!imported.ok) return failed(imported.message);
        meshes = imported.meshes;
    }
    if (mesh.triangles.empty()) return failed("no triangles");

    const std::size_t distinct = mesh.welder.size();
    out << "Imported: " << meshes << (meshes == 1 ? " mesh, " : " meshes, ") << distinct
        << " points, " << mesh.triangles.size() / 3 << " triangles\n";
    storeMesh(state, mesh.welder.takePoints(), std::move(mesh.triangles), true);
    out << "Soubor nacten.\n\n";
    return ReadResult::Ok;
}

}  // namespace inertial
