#include "shell/quiet.h"

#include <iostream>

namespace {

// Takes every character and keeps none.
class NullBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char_type*, std::streamsize n) override { return n; }
};

NullBuffer nowhere;

}  // namespace

QuietScope::QuietScope(bool quiet)
{
    if (!quiet) return;
    saved = std::cout.rdbuf(&nowhere);
    // A stream in a failed state formats nothing: a step of thousands of contacts writes tens of
    // thousands of numbers, and turning each into text only to drop it costs. (Putting a buffer
    // back clears the state.)
    std::cout.setstate(std::ios::badbit);
}

QuietScope::~QuietScope()
{
    if (saved) std::cout.rdbuf(saved);
}
