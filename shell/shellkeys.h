#pragma once

// The keys every simulation program has beside its key table: Esc quits, P pauses and resumes,
// N steps once while paused, Backspace restarts the scene, F2 shows or hides the overlay.
//
// Unlike the held flags of the key table, these act once per press: a press is remembered until
// the frame takes it, so a tap shorter than a frame still counts, and the repeated presses of a
// key held down (auto-repeat) count once.

class SoEvent;

enum class ShellKey { QUIT, PAUSE, STEP, RESTART, OVERLAY };

class ShellKeys
{
public:
    // Called with every keyboard event; events of other keys change nothing.
    void handleEvent(const SoEvent* event);
    // True once for each new press of the key since the last call.
    bool take(ShellKey key);

private:
    static const int COUNT = 5;
    bool held[COUNT] = {};
    bool pressed[COUNT] = {};
};
