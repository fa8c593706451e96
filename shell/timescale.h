#pragma once

// Slow motion: [ halves and ] doubles the share of the measured time each frame steps, from
// 1/16 up to 1 (the default). A recording's step lines carry the scaled step, so a replay runs
// at the recorded pace.

#include <string>

class TimeScale
{
public:
    static constexpr int SLOWEST = 16;  // the scale goes down to 1/SLOWEST

    void slower() { if (divisor < SLOWEST) divisor *= 2; }
    void faster() { if (divisor > 1) divisor /= 2; }
    double scale() const { return 1.0 / divisor; }
    // "1" or "1/4": for the title and the overlay.
    std::string text() const { return divisor == 1 ? "1" : "1/" + std::to_string(divisor); }

private:
    int divisor = 1;
};
