#pragma once

// Frame pacing: frames start at a fixed rate, the way a display that waits for its refresh paces
// them. The steering gains act per frame, so an unpaced loop would make the game's feel depend on
// the machine.
//
// Each frame has a due time one period after the previous one's. A frame that comes early waits
// for it; a frame that comes late starts at once, and the lost time is made up by the following
// frames as long as it is under one period; after a longer stall the schedule starts afresh
// from now, so that a stall is never followed by a burst of unpaced frames.

#include <functional>

class FramePacer
{
public:
    using Clock = std::function<double()>;       // seconds, monotonic
    using Sleep = std::function<void(double)>;   // seconds

    // A rate of 0 (or less) leaves the frames unpaced. Without a clock and a sleep function the
    // pacer uses the steady clock and sleeps the thread.
    explicit FramePacer(double framesPerSecond, Clock clock = nullptr, Sleep sleep = nullptr);

    // Waits until the next frame is due.
    void waitForFrame();

    double period() const { return periodSeconds; }

private:
    double periodSeconds;  // 0: unpaced
    Clock clock;
    Sleep sleep;
    double due = -1;       // when the next frame may start; -1 before the first frame
};
