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
    if (quiet) saved = std::cout.rdbuf(&nowhere);
}

QuietScope::~QuietScope()
{
    if (saved) std::cout.rdbuf(saved);
}
