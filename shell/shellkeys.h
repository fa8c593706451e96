#pragma once

// The keys every simulation program has beside its key table: Esc quits, P pauses and resumes,
// N steps once while paused, Backspace restarts the scene, F2 shows or hides the overlay, F3 the
// collision view, F4 the plots, I the inspector, [ and ] halve and double the time scale. The box
// programs add B (drop a body), Home, + and - (the view), F5 to F8 (restitution and friction).
//
// Unlike the held flags of the key table, these act once per press: a press is remembered until
// the frame takes it, so a tap shorter than a frame still counts, and the repeated presses of a
// key held down (auto-repeat) count once. Whether a key is held can be asked as well.

class SoEvent;

enum class ShellKey {
    QUIT, PAUSE, STEP, RESTART, OVERLAY, COLLISIONS, PLOTS, INSPECT, SLOWER, FASTER,
    DROP, HOME, ZOOM_IN, ZOOM_OUT, RESTITUTION_DOWN, RESTITUTION_UP, FRICTION_DOWN, FRICTION_UP, COUNT
};

// The shell's keys as lines of the help box, after the program's own text (UTF-8): those of
// every program, and those of the box programs.
extern const char* const SHELL_KEYS_HELP;
extern const char* const BOX_KEYS_HELP;

class ShellKeys
{
public:
    // Called with every keyboard event; events of other keys change nothing.
    void handleEvent(const SoEvent* event);
    // True once for each new press of the key since the last call.
    bool take(ShellKey key);
    bool isHeld(ShellKey key) const { return held[static_cast<int>(key)]; }

private:
    static constexpr int COUNT = static_cast<int>(ShellKey::COUNT);
    bool held[COUNT] = {};
    bool pressed[COUNT] = {};
};
