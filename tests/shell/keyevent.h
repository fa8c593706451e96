#pragma once

// Sends one key event to anything with a handleEvent(const SoEvent*), as the event callbacks do.
#include <Inventor/events/SoKeyboardEvent.h>

template <class State>
void sendKey(State& state, SoKeyboardEvent::Key key, bool down)
{
    SoKeyboardEvent ev;
    ev.setKey(key);
    ev.setState(down ? SoButtonEvent::DOWN : SoButtonEvent::UP);
    state.handleEvent(&ev);
}
