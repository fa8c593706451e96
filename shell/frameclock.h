#pragma once

// The frame loop's clock: the time step of each frame (the time since the previous frame, zero
// on the first, capped at 0.1 s after a stall), and the figures the overlay and the end-of-run
// line show: the frame rate and what the simulation step costs.

#include <Inventor/SbTime.h>

#include <deque>

class FrameClock
{
public:
    // Frame step 1: the step of the frame that starts at `now` (frame clock time).
    SbTime measureStep(SbTime now);
    // The next frame is a first frame again: its step is zero (after a restart).
    void restart();
    // Steps longer than `seconds` (above 0, at most the 0.1 s cap) are cut to it: when the frames
    // take longer, the simulation runs slower than the clock instead of in longer steps. 0 (the
    // default) cuts only at the cap.
    void setLongestStep(double seconds) { longest = seconds; }

    // Records how long the simulation step of this frame took, in real seconds.
    void recordPhysics(double seconds);
    // Frames per second over the last second of frame clock time (0 until two frames are known).
    double framesPerSecond() const;
    // Mean frames per second from the start of the first frame to the start of the latest.
    double runFramesPerSecond() const;
    // The step of the latest frame, and the cost of the latest simulation step, in seconds.
    double lastStep() const { return step; }
    double lastPhysics() const { return physics; }

private:
    SbTime last = SbTime::zero();  // start of the previous frame; zero before the first
    std::deque<double> recent;     // starts of the frames of the last second, oldest first
    double firstStart = 0;         // start of the first frame of the run
    long frames = 0;               // frames measured in the run
    double step = 0;
    double physics = 0;
    double longest = 0;
};
