/*
 * Turns keyboard events into presses that count once, through a table that pairs shell keys with
 * Coin key codes. handleEvent compares each event with the whole table and updates held and
 * pressed; take reads a pressed flag and clears it. The help texts are written by hand, so a
 * changed binding has to be changed there as well.
 */
#include "shell/shellkeys.h"

#include <Inventor/events/SoKeyboardEvent.h>

namespace {

// A shell key may have several rows, as ZOOM_IN has for EQUAL and PAD_ADD; they share one entry of
// held and pressed.
struct Binding
{
    ShellKey key;
    SoKeyboardEvent::Key code;
};

// Zoom answers the keys that bear + and - on the main block and the keypad.
const Binding BINDINGS[] = {
    {ShellKey::QUIT, SoKeyboardEvent::ESCAPE},        {ShellKey::PAUSE, SoKeyboardEvent::P},
    {ShellKey::STEP, SoKeyboardEvent::N},             {ShellKey::RESTART, SoKeyboardEvent::BACKSPACE},
    {ShellKey::OVERLAY, SoKeyboardEvent::F2},         {ShellKey::COLLISIONS, SoKeyboardEvent::F3},
    {ShellKey::PLOTS, SoKeyboardEvent::F4},           {ShellKey::INSPECT, SoKeyboardEvent::I},
    {ShellKey::SLOWER, SoKeyboardEvent::BRACKETLEFT}, {ShellKey::FASTER, SoKeyboardEvent::BRACKETRIGHT},
    {ShellKey::DROP, SoKeyboardEvent::B},             {ShellKey::HOME, SoKeyboardEvent::HOME},
    {ShellKey::ZOOM_IN, SoKeyboardEvent::EQUAL},      {ShellKey::ZOOM_IN, SoKeyboardEvent::PAD_ADD},
    {ShellKey::ZOOM_OUT, SoKeyboardEvent::MINUS},     {ShellKey::ZOOM_OUT, SoKeyboardEvent::PAD_SUBTRACT},
    {ShellKey::RESTITUTION_DOWN, SoKeyboardEvent::F5}, {ShellKey::RESTITUTION_UP, SoKeyboardEvent::F6},
    {ShellKey::FRICTION_DOWN, SoKeyboardEvent::F7},   {ShellKey::FRICTION_UP, SoKeyboardEvent::F8},
};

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
    "Plots: energy, step time, contacts\t\tF4\n"
    "Inspect the body under the cursor\t\tI\n"
    "Slow motion: time scale half / double\t[ / ]\n"
    "Quit\t\t\t\tEsc\n";

const char* const BOX_KEYS_HELP =
    "\n"
    "Keys of the box programs:\n"
    "\n"
    "Grab and drag a body\t\t\tleft button\n"
    "Drop a body (held: rain)\t\t\tB\n"
    "Turn the view\t\t\tright button\n"
    "Zoom\t\t\t\twheel, + / -\n"
    "The first view again\t\t\tHome\n"
    "Restitution down / up\t\t\tF5 / F6\n"
    "Friction down / up\t\t\tF7 / F8\n";

void ShellKeys::handleEvent(const SoEvent* event)
{
    for (const Binding& b : BINDINGS) {
        const int i = static_cast<int>(b.key);
        if (SoKeyboardEvent::isKeyPressEvent(event, b.code)) {
            // held is read before it is set: of press, press, press, release, only the first press
            // sets pressed, and the release makes the next one count again.
            if (!held[i]) pressed[i] = true;
            held[i] = true;
        } else if (SoKeyboardEvent::isKeyReleaseEvent(event, b.code)) {
            held[i] = false;
        }
    }
}

// pressed is a flag and not a counter, so two taps before one call give a single true.
bool ShellKeys::take(ShellKey key)
{
    const int i = static_cast<int>(key);
    const bool was = pressed[i];
    pressed[i] = false;
    return was;
}
