#pragma once

#include <map>

class SoEvent;

// Logical key indices, shared by all simulation programs.
enum KeyIndex {
    KEY_Q = 0, KEY_W, KEY_E, KEY_A, KEY_S, KEY_D,
    KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN,
    KEY_SPACE, KEY_LEFT_CONTROL, KEY_TAB, KEY_M, KEY_X, KEY_C, KEY_V, KEY_T, KEY_R, KEY_G,
    KEY_F, KEY_H, KEY_1, KEY_2, KEY_3, KEY_F1
};

// Turns Coin's key press and release events into one "held" flag per logical key index; the
// frame callback polls the flags once per frame.
class KeyboardState
{
public:
    KeyboardState();
    void handleEvent(const SoEvent* event);
    // False for an index that is not tracked.
    bool isDown(int index);
    void clearKey(int index);

private:
    std::map<int, int> codes;  // logical index -> SoKeyboardEvent::Key
    std::map<int, bool> held;
};
