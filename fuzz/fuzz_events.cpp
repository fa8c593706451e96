// Scripted-input files of the harness.
#include "shell/eventscript.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<ScriptedEvent> events;
    std::string error;
    parseEventScript(in, events, error);
    return 0;
}
