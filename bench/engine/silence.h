#pragma once
// The engine's contact reports go nowhere while a benchmark times a step or a test.

#include <iostream>
#include <streambuf>

namespace bench {

// Sends std::cout into nothing for its lifetime.
class Silence
{
public:
    Silence() : saved(std::cout.rdbuf(&sink)) {}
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
