#pragma once
// The engine's contact reports go nowhere while a benchmark times a step or a test.

#include <iostream>
#include <streambuf>

namespace bench {

// Sends std::cout into nothing for its lifetime.
class Silence
{
public:
    // Failed as well, so that nothing is even formatted, as in the programs' --quiet. (Putting
    // the buffer back clears the state.)
    Silence() : saved(std::cout.rdbuf(&sink)) { std::cout.setstate(std::ios::badbit); }
    ~Silence() { std::cout.rdbuf(saved); }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    struct NullBuffer : std::streambuf
    {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* saved;
};

}  // namespace bench
