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
    EventScript script;
    std::string error;
    if (!parseEventScript(in, script, error)) return 0;
    // What a recording writes of an event reads back as the same event.
    for (const ScriptedEvent& ev : script.events) {
        std::istringstream line(formatEvent(ev));
        EventScript again;
        if (!parseEventScript(line, again, error) || again.events.size() != 1) __builtin_trap();
        const ScriptedEvent& back = again.events[0];
        if (back.frame != ev.frame || back.type != ev.type || back.code != ev.code || back.x != ev.x ||
            back.y != ev.y || back.step != ev.step)
            __builtin_trap();
    }
    return 0;
}
