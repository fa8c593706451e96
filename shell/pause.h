#pragma once

// Pause and single steps. While paused the frames go on (the picture redraws, the keys are
// read) but the simulation does not advance, except for one step per step request.

class PauseState
{
public:
    void toggle() { paused = !paused; stepRequested = false; }
    // Asks for one step; ignored while running.
    void requestStep() { stepRequested = paused; }
    bool isPaused() const { return paused; }
    // Whether this frame advances the simulation: always while running, and once per step
    // request while paused.
    bool advanceThisFrame()
    {
        const bool advance = !paused || stepRequested;
        stepRequested = false;
        return advance;
    }
    // The window title for the state.
    const char* title() const { return paused ? "Voidrun - paused (P resumes, N steps)" : "Voidrun"; }

private:
    bool paused = false;
    bool stepRequested = false;
};
