/*
 * Tracks three mouse buttons by pairing each logical index with a Coin button code and a held
 * flag. Press and release events switch the flag, and isDown reads it between events.
 */
#include "shell/mousebuttonstate.h"

#include <Inventor/events/SoMouseButtonEvent.h>

MouseButtonState::MouseButtonState()
{
    // The order must match ButtonIndex, because the loop numbers the entries from 0. Buttons 4 and
    // 5 are not tracked here; OrbitView counts those as wheel notches.
    const SoMouseButtonEvent::Button table[] = {
        SoMouseButtonEvent::BUTTON1, SoMouseButtonEvent::BUTTON2, SoMouseButtonEvent::BUTTON3};
    int index = 0;
    for (SoMouseButtonEvent::Button button : table) {
        codes[index] = static_cast<int>(button);
        held[index] = false;
        ++index;
    }
}

void MouseButtonState::handleEvent(const SoEvent* event)
{
    for (const auto& [index, code] : codes) {
        const auto button = static_cast<SoMouseButtonEvent::Button>(code);
        if (SoMouseButtonEvent::isButtonPressEvent(event, button)) held[index] = true;
        if (SoMouseButtonEvent::isButtonReleaseEvent(event, button)) held[index] = false;
    }
}

bool MouseButtonState::isDown(int index)
{
    return held[index];
}
