// Held flags of the keyboard and mouse states.
#include "shell/keyboardstate.h"
#include "shell/mousebuttonstate.h"
#include "tests/shell/keyevent.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <gtest/gtest.h>

namespace {

void key(KeyboardState& state, SoKeyboardEvent::Key k, bool down)
{
    sendKey(state, k, down);
}

TEST(KeyboardState, TableOfKeys)
{
    // Pairs Inventor key codes with the KEY_ indices under which the state reports them.
    const struct { SoKeyboardEvent::Key key; int index; } table[] = {
        {SoKeyboardEvent::Q, KEY_Q},          {SoKeyboardEvent::D, KEY_D},
        {SoKeyboardEvent::LEFT_ARROW, KEY_LEFT}, {SoKeyboardEvent::DOWN_ARROW, KEY_DOWN},
        {SoKeyboardEvent::SPACE, KEY_SPACE},  {SoKeyboardEvent::LEFT_CONTROL, KEY_LEFT_CONTROL},
        {SoKeyboardEvent::TAB, KEY_TAB},      {SoKeyboardEvent::G, KEY_G},
        {SoKeyboardEvent::NUMBER_3, KEY_3},   {SoKeyboardEvent::F1, KEY_F1},
    };
    for (const auto& row : table) {
        // A fresh state for each row keeps one key's flag from hiding a fault in the next.
        KeyboardState state;
        key(state, row.key, true);
        // Checks that the press sets its own flag and no other. Indices above KEY_F1 are not
        // covered, so the bound must grow if keys are added after it.
        for (int i = 0; i <= KEY_F1; ++i) EXPECT_EQ(state.isDown(i), i == row.index) << row.index << " " << i;
        key(state, row.key, false);
        EXPECT_FALSE(state.isDown(row.index));
    }
}

TEST(KeyboardState, RepeatsReleasesAndUntrackedKeys)
{
    KeyboardState state;
    key(state, SoKeyboardEvent::W, true);
    key(state, SoKeyboardEvent::W, true);  // auto-repeat
    EXPECT_TRUE(state.isDown(KEY_W));
    key(state, SoKeyboardEvent::W, false);
    // One release ends the hold even after two presses: the state keeps a flag, not a count.
    EXPECT_FALSE(state.isDown(KEY_W));
    key(state, SoKeyboardEvent::RIGHT_CONTROL, true);  // only the left Ctrl is tracked
    EXPECT_FALSE(state.isDown(KEY_LEFT_CONTROL));
    // An index outside the table reads as not held.
    EXPECT_FALSE(state.isDown(99));
    key(state, SoKeyboardEvent::H, true);
    // Drops the held flag without a release event.
    state.clearKey(KEY_H);
    EXPECT_FALSE(state.isDown(KEY_H));
}

TEST(MouseButtonState, Buttons)
{
    MouseButtonState state;
    SoMouseButtonEvent ev;
    ev.setButton(SoMouseButtonEvent::BUTTON1);
    ev.setState(SoButtonEvent::DOWN);
    state.handleEvent(&ev);
    EXPECT_TRUE(state.isDown(BUTTON_1));
    EXPECT_FALSE(state.isDown(BUTTON_2));
    // Only the button changes; the reused event still says DOWN, so this is a second press.
    ev.setButton(SoMouseButtonEvent::BUTTON3);
    state.handleEvent(&ev);
    EXPECT_TRUE(state.isDown(BUTTON_3));
    ev.setButton(SoMouseButtonEvent::BUTTON1);
    ev.setState(SoButtonEvent::UP);
    state.handleEvent(&ev);
    // Releasing a button needs an event naming that same button.
    EXPECT_FALSE(state.isDown(BUTTON_1));
    EXPECT_FALSE(state.isDown(7));
}

}  // namespace
