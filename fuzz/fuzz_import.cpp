// The import path of the mass-property tool, as the program takes a file of a format the
// importer reads: the header checks, a binary STL read here, or the importer in its child
// process under limits; then, for a mesh, the closedness check, the shells and the exact values.
// The first byte picks the extension (STL, OBJ, PLY, OFF), the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/inertial/meshimport.h"
#include "tools/inertial/shells.h"

namespace {

// A folder of this process's own for the file of each input, removed at exit. Plain
// characters, which no destructor takes away before the removal runs.
char g_scratch[] = "/tmp/fuzz_importXXXXXX";

const char* scratch()
{
    static const bool made = [] {
        const bool ok = ::mkdtemp(g_scratch) != nullptr;
        std::atexit([] {
            for (const char* ext : {".stl", ".obj", ".ply", ".off"})
                ::unlink((std::string(g_scratch) + "/mesh" + ext).c_str());
            ::rmdir(g_scratch);
        });
        return ok;
    }();
    return made ? g_scratch : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    static const char* const kExtensions[] = {".stl", ".obj", ".ply", ".off"};
    const std::string file = std::string(scratch()) + "/mesh" + kExtensions[data[0] % 4];
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    // Tight limits: a run must stay well within the fuzzer's own time-out.
    inertial::ImportLimits limits;
    limits.seconds = 3;
    limits.bytes = 256ull << 20;
    inertial::ToolState state;
    std::ostringstream report;
    if (inertial::importMesh(state, file, report, &limits) == inertial::ReadResult::Ok) {
        inertial::analyseSolid(state.meshPoints, state.meshTriangles);
    }
    return 0;
}
