#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// One line of a scripted-input file:
//   FRAME press NAME | FRAME release NAME | FRAME cursor X Y | FRAME close
// NAME is a Coin key name (Q, LEFT_ARROW, NUMBER_1, F1, ...) or BUTTON1 to BUTTON3.
struct ScriptedEvent
{
    enum Type { PRESS, RELEASE, CURSOR, CLOSE };
    long frame = 0;      // frames count from 1
    Type type = PRESS;
    bool isButton = false;
    int code = 0;        // SoKeyboardEvent::Key or SoMouseButtonEvent::Button
    int x = 0, y = 0;    // screen pixels, for CURSOR
};

// Reads a whole script; `#` starts a comment. On a malformed line returns false and sets
// `error` to a message naming the line. Events come back ordered by frame, stable within one.
bool parseEventScript(std::istream& in, std::vector<ScriptedEvent>& events, std::string& error);

// Coin key code for a key name, or -1.
int keyCodeForName(const std::string& name);
