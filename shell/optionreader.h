#pragma once

// Reads the values of command-line options, for the harness options and the programs' own alike,
// so that every program words a missing or bad value the same way.

#include <string>

struct OptionReader
{
    int argc;
    char** argv;
    int i;  // the option being read; a value read moves it on
    std::string& error;

    // The next argument; false with "X needs a value" when there is none.
    bool value(std::string& v);
    // The value as a whole number of 0 or more.
    bool count(long& v);
    // The value as a number from 0 to `most`; `what` says what it is in the message.
    bool number(double& v, double most, const char* what);
    // The same, or a fraction A/B of two such numbers (B not 0).
    bool fraction(double& v, double most, const char* what);
};
