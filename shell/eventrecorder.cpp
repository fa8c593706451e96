#include "shell/eventrecorder.h"

#include <cerrno>
#include <cstring>

EventRecorder::~EventRecorder()
{
    if (file) std::fclose(file);
}

bool EventRecorder::open(const std::string& path, std::string& error)
{
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot write the recording '" + path + "': " + std::strerror(errno);
        return false;
    }
    name = path;
    return true;
}

void EventRecorder::line(const std::string& text)
{
    if (!file) return;
    if (std::fputs(text.c_str(), file) < 0 || std::fputc('\n', file) == EOF) failed = true;
}

void EventRecorder::comment(const std::string& text)
{
    line("# " + text);
}

void EventRecorder::seed(unsigned seed)
{
    comment("seed " + std::to_string(seed));
}

void EventRecorder::write(const ScriptedEvent& event)
{
    line(formatEvent(event));
}

void EventRecorder::endFrame()
{
    if (file && std::fflush(file) != 0) failed = true;
}

bool EventRecorder::finish(long lastFrame)
{
    if (!file) return true;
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
