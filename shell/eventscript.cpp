/*
 * Converts between the text of an events script and ScriptedEvent values. parseEventScript takes a
 * stream line by line, strips comments while looking for a seed in them, checks each word strictly
 * and finally orders the events by frame. formatEvent goes the other way, one event at a time.
 * Both directions share a single table of Coin key names, so a name written for a key code can be
 * looked up again.
 */
#include "shell/eventscript.h"

#include <Inventor/SbString.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <map>
#include <sstream>

namespace {

// Key names both ways. Coin's key codes are X keysyms below 0x10000; ask Coin for the name of each.
struct KeyNames
{
    std::map<std::string, int> codes;
    std::map<int, std::string> names;
};

// Built on the first call by trying every code below 0x10000, then kept for the life of the
// program, so later lookups cost only a map search.
const KeyNames& keyNames()
{
    static const KeyNames table = [] {
        KeyNames t;
        for (int code = 1; code < 0x10000; ++code) {
            SbString name;
            if (SoKeyboardEvent::enumToString(static_cast<SoKeyboardEvent::Key>(code), name)) {
                // emplace keeps the first entry, so if two codes shared a name, the lower code
                // would win.
                t.codes.emplace(name.getString(), code);
                t.names.emplace(code, name.getString());
            }
        }
        return t;
    }();
    return table;
}

bool readInt(std::istream& in, long& value, long low, long high)
{
    // Taking the whole word first makes "12x" an error; reading a number straight from the stream
    // would accept 12 and leave the x behind.
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    // strtol reports overflow through errno and never clears it, so an old value would look like a
    // failure.
    errno = 0;
    const long v = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

// A time step: a finite number of seconds, 0 or more, written in full.
bool readStep(std::istream& in, double& value)
{
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(word.c_str(), &end);
    // strtod also accepts "inf" and "nan", which the finite test turns away.
    if (errno != 0 || end == word.c_str() || *end != '\0' || !std::isfinite(v) || v < 0) return false;
    value = v;
    return true;
}

// A comment "seed N" (the text after '#'): the seed a recorded run had.
void readSeedComment(const std::string& comment, EventScript& script)
{
    std::istringstream words(comment);
    std::string word;
    long seed = 0;
    if (!(words >> word) || word != "seed") return;
    // A further word makes it an ordinary comment: "# seed 42" sets the seed, "# seed 42 again"
    // does not. If several lines qualify, the last one counts.
    if (!readInt(words, seed, 0, std::numeric_limits<unsigned>::max()) || (words >> word)) return;
    script.hasSeed = true;
    script.seed = static_cast<unsigned>(seed);
}

}  // namespace

int keyCodeForName(const std::string& name)
{
    auto it = keyNames().codes.find(name);
    return it == keyNames().codes.end() ? -1 : it->second;
}

std::string keyNameForCode(int code)
{
    auto it = keyNames().names.find(code);
    return it == keyNames().names.end() ? "" : it->second;
}

std::string formatEvent(const ScriptedEvent& ev)
{
    std::string line = std::to_string(ev.frame) + " ";
    switch (ev.type) {
    case ScriptedEvent::PRESS:
    case ScriptedEvent::RELEASE:
        line += ev.type == ScriptedEvent::PRESS ? "press " : "release ";
        // Button 1 pressed in frame 12 gives "12 press BUTTON1".
        return line + (ev.isButton ? "BUTTON" + std::to_string(ev.code) : keyNameForCode(ev.code));
    case ScriptedEvent::CURSOR:
        return line + "cursor " + std::to_string(ev.x) + " " + std::to_string(ev.y);
    case ScriptedEvent::CLOSE:
        return line + "close";
    case ScriptedEvent::STEP:
        break;
    }
    char step[40];
    // Seventeen significant digits are enough to restore any double exactly; 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(step, sizeof step, "%.17g", ev.step);
    return line + "dt " + step;
}

bool parseEventScript(std::istream& in, EventScript& script, std::string& error)
{
    // Whatever the caller's script held is discarded first. After a failure it holds the events
    // read before the bad line, not yet sorted.
    script = EventScript();
    std::vector<ScriptedEvent>& events = script.events;
    std::string line;
    long lineNumber = 0;
    const long maxInt = std::numeric_limits<int>::max();
    while (std::getline(in, line)) {
        ++lineNumber;
        const auto hash = line.find('#');
        if (hash != std::string::npos) {
            // The comment has to be read before the erase below removes it.
            readSeedComment(line.substr(hash + 1), script);
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;  // blank or comment
        // Reading a lone word reaches the end of the stream and sets its eof flag, which would
        // make the next reads fail. Clearing it and reloading the line lets the frame number be
        // read from the start.
        words.clear();
        words.str(line);

        // Returns false so that each check can set the message and leave in one statement.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        ScriptedEvent ev;
        std::string verb;
        if (!readInt(words, ev.frame, 1, std::numeric_limits<long>::max() / 2))
            return fail("expected a frame number of 1 or more");
        if (!(words >> verb)) return fail("expected press, release, cursor, close or dt");
        if (verb == "press" || verb == "release") {
            ev.type = verb == "press" ? ScriptedEvent::PRESS : ScriptedEvent::RELEASE;
            std::string name;
            if (!(words >> name)) return fail("expected a key or button name");
            // Only BUTTON1 to BUTTON5 match here: "BUTTON3" gives code 3. Any other word is looked
            // up as a key name.
            if (name.size() == 7 && name.compare(0, 6, "BUTTON") == 0 && name[6] >= '1' &&
                name[6] <= '5') {
                ev.isButton = true;
                ev.code = name[6] - '0';  // SoMouseButtonEvent::BUTTON1 is 1, the wheel 4 and 5
            } else {
                ev.code = keyCodeForName(name);
                if (ev.code < 0) return fail("unknown key name '" + name + "'");
            }
        } else if (verb == "cursor") {
            ev.type = ScriptedEvent::CURSOR;
            long x = 0, y = 0;
            // These bounds make the casts to int below lossless.
            if (!readInt(words, x, -maxInt, maxInt) || !readInt(words, y, -maxInt, maxInt))
                return fail("expected two whole pixel coordinates");
            ev.x = static_cast<int>(x);
            ev.y = static_cast<int>(y);
        } else if (verb == "close") {
            ev.type = ScriptedEvent::CLOSE;
        } else if (verb == "dt") {
            ev.type = ScriptedEvent::STEP;
            if (!readStep(words, ev.step)) return fail("expected a time step of 0 or more seconds");
            script.hasSteps = true;
        } else {
            return fail("unknown event '" + verb + "'");
        }
        std::string extra;
        // Leftover words reject the line: "5 close now" fails with "unexpected 'now'".
        if (words >> extra) return fail("unexpected '" + extra + "'");
        events.push_back(ev);
    }
    // The sort must be stable: a press and release in the same frame keep their file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.frame < b.frame; });
    return true;
}
