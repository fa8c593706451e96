#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// One line of a scripted-input file:
//   FRAME press NAME | FRAME release NAME | FRAME cursor X Y | FRAME close | FRAME dt S
// NAME is a Coin key name (Q, LEFT_ARROW, NUMBER_1, F1, ...) or BUTTON1 to BUTTON5 (4 and 5: the
// wheel turned up and down, one notch per press). X and Y are
// pixels from the window's top left corner (the headless window stands at the screen's origin).
// S is the frame's time step in seconds, as a recording writes it.
struct ScriptedEvent
{
    enum Type { PRESS, RELEASE, CURSOR, CLOSE, STEP };
    long frame = 0;      // frames count from 1
    Type type = PRESS;
    bool isButton = false;
    int code = 0;        // SoKeyboardEvent::Key or SoMouseButtonEvent::Button
    int x = 0, y = 0;    // for CURSOR
    double step = 0;     // seconds, for STEP
};

// A whole script. A comment line "# seed N" (as a recording writes it) gives the seed the run
// had; other comments are only comments.
struct EventScript
{
    std::vector<ScriptedEvent> events;  // ordered by frame, file order within a frame
    bool hasSeed = false;
    unsigned seed = 0;
    bool hasSteps = false;              // some frame has a "dt" line
};

// Reads a whole script; `#` starts a comment. On a malformed line returns false and sets
// `error` to a message naming the line.
bool parseEventScript(std::istream& in, EventScript& script, std::string& error);

// The line for `event`, without its end. A step is written so that reading it back gives the
// same double.
std::string formatEvent(const ScriptedEvent& event);

// Coin key code for a key name, or -1; the name of a key code, or "".
int keyCodeForName(const std::string& name);
std::string keyNameForCode(int code);
