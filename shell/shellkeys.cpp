#include "shell/shellkeys.h"

#include <Inventor/events/SoKeyboardEvent.h>

namespace {

// In the order of ShellKey.
const SoKeyboardEvent::Key CODES[] = {SoKeyboardEvent::ESCAPE, SoKeyboardEvent::P,
                                      SoKeyboardEvent::N, SoKeyboardEvent::BACKSPACE,
                                      SoKeyboardEvent::F2};

}  // namespace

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
