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
#include <sstream>
#include <vector>

#include "tools/inertial/formatreaders.h"
#include "tools/inertial/hugepages.h"
#include "tools/inertial/importcheck.h"
#include "tools/inertial/memorybudget.h"
#include "tools/inertial/meshtopology.h"
#include "tools/inertial/vrmlscene.h"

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
// list of corners held meanwhile, within budget bytes of memory (memorybudget.h).
// Real: float for a binary STL, double for what a library read.
template <class Real>
struct Receiver {
    explicit Receiver(std::uint64_t budget) : budget(budget) {}

    std::uint64_t budget;
    PointWelderOf<Real> welder;
    std::vector<std::uint32_t> triangles;

    bool add(const Real* corners, std::string& why)
    {
        for (int i = 0; i < 9; ++i) {
            if (!std::isfinite(corners[i])) {
                why = "a coordinate is not a finite number";
                return false;
            }
        }
        for (int k = 0; k < 3; ++k) triangles.push_back(welder.add(corners + 3 * k));
        why = outgrown(triangles.size() / 3, welder.size(), budget);
        return why.empty();
    }
};

// The memory the file's mesh needs at the least, from the counts its header claims (a binary
// STL's points shared as in a closed mesh) and from its size (a text describes a triangle in
// at most kMostTextPerTriangle bytes). what names it.
std::uint64_t leastNeed(const HeaderCheck& check, std::uint64_t size, std::string& what)
{
    const std::uint64_t fromCounts =
        meshBytes(check.faces, check.binaryStl ? check.faces / 2 : check.vertices);
    const std::uint64_t triangles = size / kMostTextPerTriangle;
    const std::uint64_t fromText = meshBytes(triangles, triangles / 2);
    if (fromCounts >= fromText) {
        what = "its " + std::to_string(check.faces) + (check.binaryStl ? " triangles" : " faces");
        if (check.vertices > 0) what += " and " + std::to_string(check.vertices) + " vertices";
    } else {
        what = "a mesh of " + std::to_string(size) + " bytes of text";
    }
    return std::max(fromCounts, fromText);
}

// Bytes of a file that hold data: a sparse file's holes are not counted.
std::uint64_t contentBytes(const struct stat& info)
{
    const auto allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
    return std::min(static_cast<std::uint64_t>(info.st_size), allocated);
}

// A binary STL file, whose size its header's count has been checked against:
// 80 bytes, the count, then 50 bytes a triangle (normal, three corners, two
// bytes of attributes), read in blocks.
bool readBinaryStl(const std::string& fileName, std::uint32_t count, Receiver<float>& mesh,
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

// The welded mesh into the state, with the report's line ("Imported: 1 mesh, ..."
// from its start).
template <class Real>
ReadResult store(ToolState& state, Receiver<Real>& mesh, const std::string& head, std::ostream& out)
{
    if (mesh.triangles.empty()) {
        out << "Import failed: no triangles !!!\n";
        return ReadResult::Malformed;
    }
    out << head << mesh.welder.size() << " points, " << mesh.triangles.size() / 3 << " triangles\n";
    std::vector<Real> points = mesh.welder.takePoints();
    storeMesh(state, points, std::move(mesh.triangles), true);
    out << "Soubor nacten.\n\n";
    return ReadResult::Ok;
}

// The file read by a library in a child process (isolatedimport.h), under the limits given or
// those for its content.
ReadResult readInChild(ToolState& state, const std::string& fileName, ImportReader reader,
                       const ImportLimits* limits, std::ostream& out, unsigned* meshes = nullptr)
{
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0) {
        out << "Import failed: the file cannot be read !!!\n";
        return ReadResult::Malformed;
    }
    Receiver<double> mesh(memoryBudget());
    // A gzipped scene holds some ten times its bytes of text.
    std::ifstream file(fileName, std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    const bool gzipped = isGzipped(std::string_view(magic, std::size_t(file.gcount())));
    const std::uint64_t content = contentBytes(info) * (gzipped ? 10 : 1);
    // The library holds the file's text and what it reads from it.
    const std::string tooLarge = refusalIfTooLarge(
        content * kBytesPerTextByte, mesh.budget,
        "the library's reading of its " + std::to_string(contentBytes(info)) + " bytes" +
            (gzipped ? " (some " + std::to_string(content) + " unpacked)" : ""));
    if (!tooLarge.empty()) {
        out << (reader == ImportReader::Coin ? "VRML scene not read: " : "Import failed: ")
            << tooLarge << " !!!\n";
        return ReadResult::Malformed;
    }
    const ImportLimits own = limitsFor(content);
    // A count the library cannot have read from a file of this size is not reserved for.
    const std::uint64_t room = content + (1u << 20);
    const IsolatedImport imported = importIsolated(
        fileName, limits != nullptr ? *limits : own, reader,
        [&](std::size_t count) { reserveHuge(mesh.triangles, 3 * std::min<std::uint64_t>(count, room)); },
        [&](const double* corners, std::string& message) { return mesh.add(corners, message); });
    if (!imported.ok) {
        out << (reader == ImportReader::Coin ? "VRML scene not read: " : "Import failed: ")
            << imported.message << " !!!\n";
        return ReadResult::Malformed;
    }
    if (meshes != nullptr) *meshes = imported.meshes;
    std::ostringstream head;
    if (reader == ImportReader::Coin)
        head << "VRML scene: " << imported.meshes << (imported.meshes == 1 ? " shape, " : " shapes, ");
    else
        head << "Imported: " << imported.meshes << (imported.meshes == 1 ? " mesh, " : " meshes, ");
    return store(state, mesh, head.str(), out);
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
    // A large file that is mostly holes (a sparse file) holds no mesh of its size.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > (64u << 20) && contentBytes(info) < size / 2)
        return failed("only " + std::to_string(contentBytes(info)) + " of the file's " +
                      std::to_string(size) + " bytes hold data (a sparse file): no mesh of its size");

    // What its mesh needs against the memory the tool can use, before anything is allocated for it.
    std::string what;
    const std::uint64_t budget = memoryBudget();
    const std::string tooLarge = refusalIfTooLarge(leastNeed(check, size, what), budget, what);
    if (!tooLarge.empty()) return failed(tooLarge);

    // A binary STL is read here; everything else by the library, in a process of its own.
    if (check.binaryStl) {
        Receiver<float> mesh(budget);
        std::string why;
        if (!readBinaryStl(fileName, check.stlTriangles, mesh, why)) return failed(why);
        const ReadResult read = store(state, mesh, "Imported: 1 mesh, ", out);
        state.floatFormat = "binary STL";
        return read;
    }
    // The formats people have most are read here, in double; the rest by the library.
    const MeshFormat format = ownFormat(extensionOf(fileName));
    if (format != MeshFormat::None) {
        FormatMesh mesh = readFormat(format, fileName, budget);
        if (!mesh.ok) return failed(mesh.error);
        if (mesh.triangles.empty()) return failed("no triangles");
        out << "Imported: 1 mesh, " << mesh.points.size() / 3 << " points, "
            << mesh.triangles.size() / 3 << " triangles\n";
        storeMesh(state, mesh.points, std::move(mesh.triangles), true);
        state.skippedFaces = mesh.skippedFaces;
        out << "Soubor nacten.\n\n";
        return ReadResult::Ok;
    }
    return readInChild(state, fileName, ImportReader::Assimp, limits, out);
}

ReadResult readScene(ToolState& state, const std::string& fileName, const std::string& reason,
                     std::ostream& out)
{
    out << "\n";
    unsigned shapes = 0;
    const ReadResult read = readInChild(state, fileName, ImportReader::Coin, nullptr, out, &shapes);
    if (read != ReadResult::Ok) return read;
    state.imported = false;
    state.scene = true;
    state.sceneReason = reason;
    state.sceneShapes = shapes;
    return read;
}

}  // namespace inertial
