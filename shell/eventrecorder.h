#pragma once

// --record FILE: an events script of everything that drives a run, written as the run goes, which
// --events FILE replays exactly. Besides the events it carries a comment with the command line,
// a comment "# seed N" with the seed the run drew its numbers from, one "dt" line per frame with
// the frame's time step, and a "close" line at the last frame that ran. Each frame's lines reach
// the file when the frame ends, so a run that stops early leaves its frames so far.

#include "shell/eventscript.h"

#include <cstdio>
#include <string>

class EventRecorder
{
public:
    EventRecorder() = default;
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Creates or empties the file; false with `error` set when it cannot be written.
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return file != nullptr; }
    const std::string& path() const { return name; }

    void comment(const std::string& text);
    void seed(unsigned seed);
    void write(const ScriptedEvent& event);
    // The frame's lines are written out.
    void endFrame();
    // Writes the close line at `lastFrame` (none before the first frame) and closes the file.
    // False when a line could not be written.
    bool finish(long lastFrame);

private:
    void line(const std::string& text);

    std::FILE* file = nullptr;  // owned
    std::string name;
    bool failed = false;
};
