/*
 * Holds each call of waitForFrame back until a due time that moves on by one period per call,
 * through a clock and a sleep function the caller can replace.
 */
#include "shell/pacing.h"

#include <chrono>
#include <thread>

namespace {

double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

}  // namespace

FramePacer::FramePacer(double framesPerSecond, Clock c, Sleep s)
    : periodSeconds(framesPerSecond > 0 ? 1.0 / framesPerSecond : 0),
      clock(c ? std::move(c) : Clock(steadySeconds)),
      sleep(s ? std::move(s) : Sleep(sleepSeconds))
{
}

void FramePacer::waitForFrame()
{
    if (periodSeconds <= 0) return;
    double now = clock();
    if (due < 0 || now - due > periodSeconds) due = now;  // first frame, or after a stall
    if (now < due) {
        sleep(due - now);
        now = clock();
    }
    // Counts from the due time, not from now, so small delays do not add up.
    due += periodSeconds;
}
