#pragma once

// --quiet: while a QuietScope lives, what is written to std::cout goes nowhere. The frame loop
// puts the simulation step inside one, so the collision and detonation reports the step writes
// are dropped while the programs' other lines (damping, gravity, missile launches) stay.

#include <streambuf>

class QuietScope
{
public:
    explicit QuietScope(bool quiet);
    ~QuietScope();
    QuietScope(const QuietScope&) = delete;
    QuietScope& operator=(const QuietScope&) = delete;

private:
    std::streambuf* saved = nullptr;  // std::cout's own buffer while silenced, else null
};
