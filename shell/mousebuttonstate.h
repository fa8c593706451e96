#pragma once

#include <map>

class SoEvent;

// Logical mouse button indices.
enum ButtonIndex { BUTTON_1 = 0, BUTTON_2, BUTTON_3 };

// Turns Coin's mouse button events into one "held" flag per logical button index.
class MouseButtonState
{
public:
    MouseButtonState();
    void handleEvent(const SoEvent* event);
    // False for an index that is not tracked.
    bool isDown(int index);

private:
    std::map<int, int> codes;  // logical index -> SoMouseButtonEvent::Button
    std::map<int, bool> held;
};
