#include "shell/windowsystem.h"

#include "shell/eventscript.h"
#include "shell/windowsystem_backend.h"

#include <Inventor/SoDB.h>
#include <Inventor/actions/SoHandleEventAction.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoNode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace windowsystem {
namespace {

struct Options
{
    bool headless = false;
    long frames = -1;        // -1: no limit
    double dt = -1;          // -1: real clock
    std::string eventsFile;
    bool hasSeed = false;
    unsigned seed = 0;
    std::string screenshot;
    bool stats = false;
};

struct Harness
{
    Options options;
    Backend* backend = nullptr;
    std::vector<ScriptedEvent> events;
    size_t nextEvent = 0;
    long frame = 0;
    SoNode* sceneRoot = nullptr;  // not referenced: the program holds it
    Window* window = nullptr;
    bool over = false;  // the run has ended; no further frame may start
    Point virtualCursor{320, 240};
};

Harness harness;

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "voidrun: %s\n", message.c_str());
    std::exit(2);
}

std::string optionValue(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) usageError(std::string(argv[i]) + " needs a value");
    return argv[++i];
}

long parseCount(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < 0)
        usageError(option + " takes a whole number of 0 or more, not '" + text + "'");
    return v;
}

double parseSeconds(const std::string& option, const std::string& text)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !(v >= 0) || v > 1e6)
        usageError(option + " takes a time step in seconds of 0 or more, not '" + text + "'");
    return v;
}

// Removes the harness options from argv, so that the rest reaches the window binding.
Options takeOptions(int& argc, char** argv)
{
    Options o;
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") o.headless = true;
        else if (arg == "--frames") o.frames = parseCount(arg, optionValue(i, argc, argv));
        else if (arg == "--dt") o.dt = parseSeconds(arg, optionValue(i, argc, argv));
        else if (arg == "--events") o.eventsFile = optionValue(i, argc, argv);
        else if (arg == "--seed") {
            o.hasSeed = true;
            o.seed = static_cast<unsigned>(parseCount(arg, optionValue(i, argc, argv)));
        } else if (arg == "--screenshot") o.screenshot = optionValue(i, argc, argv);
        else if (arg == "--stats") o.stats = true;
        else argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return o;
}

void loadEvents(const std::string& file)
{
    std::ifstream in(file);
    if (!in) usageError("cannot open the events file '" + file + "'");
    std::string error;
    if (!parseEventScript(in, harness.events, error)) usageError(file + ": " + error);
}

bool scripted()
{
    return harness.options.frames >= 0 || !harness.options.eventsFile.empty();
}

void deliver(const ScriptedEvent& ev)
{
    switch (ev.type) {
    case ScriptedEvent::CLOSE:
        harness.over = true;
        harness.backend->exitMainLoop();
        return;
    case ScriptedEvent::CURSOR:
        setCursorPos(ev.x, ev.y);
        return;
    case ScriptedEvent::PRESS:
    case ScriptedEvent::RELEASE:
        break;
    }
    if (!harness.sceneRoot) return;
    const SoButtonEvent::State state =
        ev.type == ScriptedEvent::PRESS ? SoButtonEvent::DOWN : SoButtonEvent::UP;
    SoKeyboardEvent key;
    SoMouseButtonEvent button;
    SoButtonEvent* event = &key;
    if (ev.isButton) {
        button.setButton(static_cast<SoMouseButtonEvent::Button>(ev.code));
        event = &button;
    } else {
        key.setKey(static_cast<SoKeyboardEvent::Key>(ev.code));
    }
    event->setState(state);
    event->setTime(now());
    const SbViewportRegion vp = harness.backend->viewport();
    const Point cursor = getCursorPos();
    const Rect rect = getWindowRect(harness.window);
    event->setPosition(SbVec2s(static_cast<short>(cursor.x - rect.left),
                               static_cast<short>(vp.getWindowSize()[1] - 1 - (cursor.y - rect.top))));
    SoHandleEventAction action(vp);
    action.setEvent(event);
    action.apply(harness.sceneRoot);
}

}  // namespace

Window* init(int& argc, char** argv, const char* appName, const char* className)
{
    harness.options = takeOptions(argc, argv);
    if (!harness.options.eventsFile.empty()) loadEvents(harness.options.eventsFile);
    harness.backend = harness.options.headless ? makeHeadlessBackend() : makeQtBackend();
    harness.window = harness.backend->init(argc, argv, appName, className);
    if (harness.window && harness.options.hasSeed) std::srand(harness.options.seed);
    return harness.window;
}


RenderArea::RenderArea(Window* parent) : impl(harness.backend->createRenderArea(parent)) {}
RenderArea::~RenderArea()
{
    harness.backend->destroyRenderArea(impl);
}
void RenderArea::setSceneGraph(SoNode* root)
{
    harness.sceneRoot = root;
    harness.backend->setSceneGraph(impl, root);
}
void RenderArea::setTitle(const char* title)
{
    harness.backend->setTitle(impl, title);
}
void RenderArea::show()
{
    harness.backend->showRenderArea(impl);
}

void show(Window* window)
{
    harness.backend->show(window);
}

void mainLoop()
{
    if (harness.options.frames != 0) harness.backend->mainLoop();
    if (!harness.options.screenshot.empty() && harness.sceneRoot) {
        if (harness.backend->screenshot(harness.sceneRoot, harness.options.screenshot))
            std::fprintf(stderr, "voidrun: screenshot written to %s\n",
                         harness.options.screenshot.c_str());
    }
}

void messageBox(Window* window, const char* text, const char* caption)
{
    harness.backend->messageBox(window, text, caption, scripted());
}

Rect getWindowRect(Window* window)
{
    return harness.backend->getWindowRect(window);
}

Point getCursorPos()
{
    return harness.backend->getCursorPos();
}

void setCursorPos(int x, int y)
{
    harness.backend->setCursorPos(x, y);
}

SbTime now()
{
    if (harness.options.dt >= 0)
        return SbTime(1000.0 + static_cast<double>(harness.frame) * harness.options.dt);
    return SbTime::getTimeOfDay();
}

bool beginFrame()
{
    if (harness.over) return false;
    ++harness.frame;
    while (harness.nextEvent < harness.events.size() &&
           harness.events[harness.nextEvent].frame <= harness.frame) {
        deliver(harness.events[harness.nextEvent]);
        ++harness.nextEvent;
    }
    return true;
}

void endFrame()
{
    if (harness.options.frames >= 0 && harness.frame >= harness.options.frames) {
        harness.over = true;
        harness.backend->exitMainLoop();
    }
}

long frameNumber()
{
    return harness.frame;
}

bool statsRequested()
{
    return harness.options.stats;
}

}  // namespace windowsystem
