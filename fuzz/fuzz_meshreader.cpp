// The mass-property tool's mesh reader, followed, when it reads a mesh, by the closedness
// check, the shells, the exact values and one sampling pass.
#include "tools/inertial/meshreader.h"
#include "tools/inertial/sampling.h"
#include "tools/inertial/shells.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    inertial::ToolState state;
    if (inertial::readMesh(state, in, out) != inertial::ReadResult::Ok) return 0;
    inertial::analyseSolid(state.meshPoints, state.meshTriangles);
    // A coarse grid keeps each run short: sixteen divisions of the longest extent.
    state.step = -16;
    state.precision = 1;
    inertial::computeMassProperties(state, out);
    return 0;
}
