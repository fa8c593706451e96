/*
 * Keeps two maps under the same logical index: the Coin key code to look for, and whether that key
 * is down. The constructor fills both, handleEvent changes the flags as events come in, and
 * callers poll them with isDown. A flag tells the state at the moment of the poll.
 */
#include "shell/keyboardstate.h"

#include <Inventor/events/SoKeyboardEvent.h>

KeyboardState::KeyboardState()
{
    // The position in this table is the logical index, so the order must match KeyIndex entry for
    // entry: SPACE stands at 10, as KEY_SPACE does. A key added to one must go to the same place
    // in the other.
    const SoKeyboardEvent::Key table[] = {
        SoKeyboardEvent::Q,          SoKeyboardEvent::W,           SoKeyboardEvent::E,
        SoKeyboardEvent::A,          SoKeyboardEvent::S,           SoKeyboardEvent::D,
        SoKeyboardEvent::LEFT_ARROW, SoKeyboardEvent::RIGHT_ARROW, SoKeyboardEvent::UP_ARROW,
        SoKeyboardEvent::DOWN_ARROW, SoKeyboardEvent::SPACE,       SoKeyboardEvent::LEFT_CONTROL,
        SoKeyboardEvent::TAB,        SoKeyboardEvent::M,           SoKeyboardEvent::X,
        SoKeyboardEvent::C,          SoKeyboardEvent::V,           SoKeyboardEvent::T,
        SoKeyboardEvent::R,          SoKeyboardEvent::G,           SoKeyboardEvent::F,
        SoKeyboardEvent::H,          SoKeyboardEvent::NUMBER_1,    SoKeyboardEvent::NUMBER_2,
        SoKeyboardEvent::NUMBER_3,   SoKeyboardEvent::F1};
    int index = 0;
    for (SoKeyboardEvent::Key key : table) {
        codes[index] = static_cast<int>(key);
        held[index] = false;
        ++index;
    }
}

void KeyboardState::handleEvent(const SoEvent* event)
{
    // An event that matches no tracked key leaves the flags as they were.
    for (const auto& [index, code] : codes) {
        const auto key = static_cast<SoKeyboardEvent::Key>(code);
        if (SoKeyboardEvent::isKeyPressEvent(event, key)) held[index] = true;
        if (SoKeyboardEvent::isKeyReleaseEvent(event, key)) held[index] = false;
    }
}

bool KeyboardState::isDown(int index)
{
    // Looking up an untracked index adds it to the map as false, so the method cannot be const.
    return held[index];
}

// The flag stays false until another press event for the key arrives, even if the key is still
// held down.
void KeyboardState::clearKey(int index)
{
    held[index] = false;
}
