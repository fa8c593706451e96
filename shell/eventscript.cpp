#include "shell/eventscript.h"

#include <Inventor/SbString.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <limits>
#include <map>
#include <sstream>

namespace {

const std::map<std::string, int>& keyNames()
{
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        // Coin's key codes are X keysyms below 0x10000; ask Coin for the name of each.
        for (int code = 1; code < 0x10000; ++code) {
            SbString name;
            if (SoKeyboardEvent::enumToString(static_cast<SoKeyboardEvent::Key>(code), name))
                m.emplace(name.getString(), code);
        }
        return m;
    }();
    return names;
}

bool readInt(std::istream& in, long& value, long low, long high)
{
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

int keyCodeForName(const std::string& name)
{
    auto it = keyNames().find(name);
    return it == keyNames().end() ? -1 : it->second;
}

bool parseEventScript(std::istream& in, std::vector<ScriptedEvent>& events, std::string& error)
{
    events.clear();
    std::string line;
    long lineNumber = 0;
    const long maxInt = std::numeric_limits<int>::max();
    while (std::getline(in, line)) {
        ++lineNumber;
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;  // blank or comment
        words.clear();
        words.str(line);

        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        ScriptedEvent ev;
        std::string verb;
        if (!readInt(words, ev.frame, 1, std::numeric_limits<long>::max() / 2))
            return fail("expected a frame number of 1 or more");
        if (!(words >> verb)) return fail("expected press, release, cursor or close");
        if (verb == "press" || verb == "release") {
            ev.type = verb == "press" ? ScriptedEvent::PRESS : ScriptedEvent::RELEASE;
            std::string name;
            if (!(words >> name)) return fail("expected a key or button name");
            if (name.size() == 7 && name.compare(0, 6, "BUTTON") == 0 && name[6] >= '1' &&
                name[6] <= '3') {
                ev.isButton = true;
                ev.code = name[6] - '0';  // SoMouseButtonEvent::BUTTON1 is 1
            } else {
                ev.code = keyCodeForName(name);
                if (ev.code < 0) return fail("unknown key name '" + name + "'");
            }
        } else if (verb == "cursor") {
            ev.type = ScriptedEvent::CURSOR;
            long x = 0, y = 0;
            if (!readInt(words, x, -maxInt, maxInt) || !readInt(words, y, -maxInt, maxInt))
                return fail("expected two whole pixel coordinates");
            ev.x = static_cast<int>(x);
            ev.y = static_cast<int>(y);
        } else if (verb == "close") {
            ev.type = ScriptedEvent::CLOSE;
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        if (words >> extra) return fail("unexpected '" + extra + "'");
        events.push_back(ev);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return true;
}
