/*
 * Turns a run's input, cursor positions and time steps into lines of an events script that
 * parseEventScript can read back. Each event is built as a ScriptedEvent, formatted by formatEvent
 * and put out by line, which ignores calls while no file is open. Write errors collect in one flag
 * that finish reports.
 */
#include "shell/eventrecorder.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

bool sameFile(const std::string& a, const std::string& b)
{
    // Device and inode numbers match even when two paths spell or link to one file differently. If
    // either cannot be examined, for instance because it does not exist yet, only the spelling is
    // compared.
    struct stat x, y;
    if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return a == b;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

EventRecorder::~EventRecorder()
{
    if (file) std::fclose(file);
}

bool EventRecorder::start(const std::string& path, const std::string& replayed, const std::string& commandLine,
                          std::string& error)
{
    // This must come before fopen, whose "w" mode would already have emptied the script.
    if (!replayed.empty() && sameFile(path, replayed)) {
        error = "--record would write over the events file it replays; name another file";
        return false;
    }
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the recording '" + path + "': " + std::strerror(errno);
        return false;
    }
    name = path;
    line("# events recorded by: " + commandLine);
    line("# replay: the same program and options, with --events " + path);
    return true;
}

void EventRecorder::line(const std::string& text)
{
    if (!file) return;
    if (std::fputs(text.c_str(), file) < 0 || std::fputc('\n', file) == EOF) failed = true;
}

void EventRecorder::write(const ScriptedEvent& event)
{
    line(formatEvent(event));
}

void EventRecorder::seed(unsigned seed)
{
    line("# seed " + std::to_string(seed));
}

void EventRecorder::input(const SoEvent* event, long frame)
{
    const auto* button = dynamic_cast<const SoButtonEvent*>(event);
    if (!button || (button->getState() != SoButtonEvent::DOWN && button->getState() != SoButtonEvent::UP))
        return;
    ScriptedEvent ev;
    ev.frame = frame;
    ev.type = button->getState() == SoButtonEvent::DOWN ? ScriptedEvent::PRESS : ScriptedEvent::RELEASE;
    if (const auto* key = dynamic_cast<const SoKeyboardEvent*>(event)) {
        ev.code = key->getKey();
        // Without a name the line would end after the verb, and the parser would reject it.
        if (keyNameForCode(ev.code).empty()) return;  // not a key the scene can tell apart
    } else if (const auto* mouse = dynamic_cast<const SoMouseButtonEvent*>(event)) {
        ev.isButton = true;
        ev.code = mouse->getButton();
        // The script only has names for buttons 1 to 5.
        if (ev.code < SoMouseButtonEvent::BUTTON1 || ev.code > SoMouseButtonEvent::BUTTON5) return;
    } else {
        return;
    }
    write(ev);
}

void EventRecorder::cursorSeen(int x, int y, long frame)
{
    // A cursor at rest adds no lines; the first sighting is written wherever it is.
    if (cursorKnown && x == cursorX && y == cursorY) return;
    ScriptedEvent ev;
    ev.frame = frame;
    ev.type = ScriptedEvent::CURSOR;
    ev.x = x;
    ev.y = y;
    write(ev);
    cursorMoved(x, y);
}

void EventRecorder::cursorMoved(int x, int y)
{
    // No line is written here: the position is only noted, so that cursorSeen finds nothing new at
    // the same spot.
    cursorKnown = true;
    cursorX = x;
    cursorY = y;
}

void EventRecorder::step(double seconds, long frame)
{
    ScriptedEvent ev;
    ev.frame = frame;
    ev.type = ScriptedEvent::STEP;
    ev.step = seconds;
    write(ev);
}

void EventRecorder::endFrame()
{
    if (file && std::fflush(file) != 0) failed = true;
}

bool EventRecorder::finish(long lastFrame)
{
    if (!file) return true;
    // Script frames count from 1, so a run that ended before its first frame gets no close line.
    if (lastFrame >= 1) {
        ScriptedEvent close;
        close.frame = lastFrame;
        close.type = ScriptedEvent::CLOSE;
        write(close);
    }
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    return !failed;
}
