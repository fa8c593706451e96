/*
 * Derives each frame's time step from successive start times, and frame rates from the same
 * starts. A zero start time marks that no previous frame is known.
 */
#include "shell/frameclock.h"

namespace {

const double MAX_STEP = 0.1;  // seconds: a stall costs at most one step of this length
const double RATE_WINDOW = 1.0;  // seconds of frames behind the frame rate

}  // namespace

SbTime FrameClock::measureStep(SbTime now)
{
    if (frames++ == 0) firstStart = now.getValue();
    recent.push_back(now.getValue());
    while (recent.size() > 2 && recent.back() - recent.front() > RATE_WINDOW) recent.pop_front();
    if (last == SbTime::zero()) {
        last = now;
        step = 0;
        return SbTime::zero();
    }
    SbTime dt = now - last;
    last = now;
    if (dt.getValue() > MAX_STEP) dt = SbTime(0.1f);  // the single-precision 0.1, widened
    // Applied after the cap: with a limit of 0.02, a 0.25 s gap becomes 0.1, then 0.02.
    if (longest > 0 && dt.getValue() > longest) dt = SbTime(longest);
    step = dt.getValue();
    return dt;
}

void FrameClock::restart()
{
    // The rate figures keep their history.
    last = SbTime::zero();
}

void FrameClock::recordPhysics(double seconds)
{
    physics = seconds;
}

double FrameClock::framesPerSecond() const
{
    if (recent.size() < 2) return 0;
    const double span = recent.back() - recent.front();
    // Starts bound intervals: 61 starts spanning one second give 60.
    return span > 0 ? static_cast<double>(recent.size() - 1) / span : 0;
}

double FrameClock::runFramesPerSecond() const
{
    const double span = recent.empty() ? 0 : recent.back() - firstStart;
    return span > 0 ? static_cast<double>(frames - 1) / span : 0;
}
