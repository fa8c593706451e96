#include "shell/shellkeys.h"

#include <Inventor/events/SoKeyboardEvent.h>

namespace {

// In the order of ShellKey.
const SoKeyboardEvent::Key CODES[] = {SoKeyboardEvent::ESCAPE, SoKeyboardEvent::P,
                                      SoKeyboardEvent::N, SoKeyboardEvent::BACKSPACE,
                                      SoKeyboardEvent::F2, SoKeyboardEvent::F3};

}  // namespace

// In the form of the programs' own lines: what the key does, tabs, the key.
const char* const SHELL_KEYS_HELP =
    "Keys of every program:\n"
    "\n"
    "Pause and resume\t\t\tP\n"
    "One step while paused\t\t\tN\n"
    "Restart from the start\t\t\tBackspace\n"
    "Overlay: frame rate, step, collisions\t\tF2\n"
    "Collision view: boxes, contacts, normals\tF3\n"
    "Quit\t\t\t\tEsc\n";

void ShellKeys::handleEvent(const SoEvent* event)
{
    for (int i = 0; i < COUNT; ++i) {
        if (SoKeyboardEvent::isKeyPressEvent(event, CODES[i])) {
            if (!held[i]) pressed[i] = true;
            held[i] = true;
        } else if (SoKeyboardEvent::isKeyReleaseEvent(event, CODES[i])) {
            held[i] = false;
        }
    }
}

bool ShellKeys::take(ShellKey key)
{
    const int i = static_cast<int>(key);
    const bool was = pressed[i];
    pressed[i] = false;
    return was;
}
