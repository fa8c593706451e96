#pragma once

// --record FILE: an events script of everything that drives a run, written as the run goes, which
// --events FILE replays exactly. Besides the events it carries a comment with the command line,
// a comment "# seed N" with the seed the run drew its numbers from, one "dt" line per frame with
// the frame's time step, and a "close" line at the last frame that ran. Each frame's lines reach
// the file when the frame ends, so a run that stops early leaves its frames so far.

#include "shell/eventscript.h"

#include <cstdio>
#include <string>

class SoEvent;

class EventRecorder
{
public:
    EventRecorder() = default;
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    // Creates or empties `path` and writes the head of the script; false with `error` set when it
    // cannot be written, or when it is the events file the run replays (`replayed`, may be "").
    bool start(const std::string& path, const std::string& replayed, const std::string& commandLine,
               std::string& error);
    bool isOpen() const { return file != nullptr; }
    const std::string& path() const { return name; }

    void seed(unsigned seed);
    // A keyboard or mouse-button event the scene received, for `frame`; others are left out.
    void input(const SoEvent* event, long frame);
    // The cursor where the program saw it (pixels from the window's corner): written when it is
    // not where the recording has it.
    void cursorSeen(int x, int y, long frame);
    // The program moved the cursor itself; its replay will do the same.
    void cursorMoved(int x, int y);
    void step(double seconds, long frame);
    // The frame's lines are written out.
    void endFrame();
    // Writes the close line at `lastFrame` (none before the first frame) and closes the file.
    // False when a line could not be written.
    bool finish(long lastFrame);

private:
    void write(const ScriptedEvent& event);
    void line(const std::string& text);

    std::FILE* file = nullptr;  // owned
    std::string name;
    bool failed = false;
    bool cursorKnown = false;   // the script holds the cursor where the program last saw it
    int cursorX = 0, cursorY = 0;
};
