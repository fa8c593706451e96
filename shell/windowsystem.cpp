#include "shell/windowsystem.h"

#include "shell/eventscript.h"
#include "shell/optionreader.h"
#include "shell/windowsystem_backend.h"

#include <Inventor/SoDB.h>
#include <Inventor/actions/SoHandleEventAction.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoNode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
    bool poses = false;
};

struct Harness
{
    Options options;
    bool optionsTaken = false;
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

// Removes the harness options from argv, so that the rest reaches the program and the binding.
bool parseOptions(int& argc, char** argv, Options& o, std::string& error)
{
    OptionReader r{argc, argv, 1, error};
    int out = 1;
    for (; r.i < argc; ++r.i) {
        const std::string arg = argv[r.i];
        long n = 0;
        bool ok = true;
        if (arg == "--headless") o.headless = true;
        else if (arg == "--frames") ok = r.count(o.frames);
        else if (arg == "--dt") ok = r.number(o.dt, 1e6, "a time step in seconds of 0 or more");
        else if (arg == "--events") ok = r.value(o.eventsFile);
        else if (arg == "--seed") {
            ok = r.count(n);
            o.hasSeed = true;
            o.seed = static_cast<unsigned>(n);
        } else if (arg == "--screenshot") ok = r.value(o.screenshot);
        else if (arg == "--stats") o.stats = true;
        else if (arg == "--poses") o.poses = true;
        else argv[out++] = argv[r.i];
        if (!ok) return false;
    }
    argc = out;
    argv[argc] = nullptr;
    return true;
}

bool loadEvents(const std::string& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot open the events file '" + file + "'";
        return false;
    }
    if (!parseEventScript(in, harness.events, error)) {
        error = file + ": " + error;
        return false;
    }
    return true;
}

// Whether a picture can be written at `path`: an X display to draw on (headless runs draw in a
// window of their own too), a folder that exists and takes files, and no folder in the way.
bool screenshotPossible(const std::string& path, std::string& why)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "there is no folder " + folder;
        return false;
    }
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        why = "it is a folder";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0 || (exists && ::access(path.c_str(), W_OK) != 0)) {
        why = "it cannot be written there";
        return false;
    }
    if (!displayReachable()) {
        why = "no X display to draw on (try xvfb-run)";
        return false;
    }
    return true;
}

bool scripted()
{
    return harness.options.frames >= 0 || !harness.options.eventsFile.empty();
}

void deliver(const ScriptedEvent& ev)
{
    switch (ev.type) {
    case ScriptedEvent::CLOSE:
        close();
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

bool takeOptions(int& argc, char** argv, std::string& error)
{
    if (!parseOptions(argc, argv, harness.options, error)) return false;
    harness.optionsTaken = true;
    return harness.options.eventsFile.empty() || loadEvents(harness.options.eventsFile, error);
}

const char* optionsHelp()
{
    return "  --headless          no window; message boxes go to stderr\n"
           "  --frames N          end after N frames, as if the window were closed\n"
           "  --dt S              virtual clock: frame k sees the time 1000 + k*S seconds\n"
           "  --events FILE       scripted input: lines 'FRAME press|release KEY', 'FRAME cursor X Y',\n"
           "                      'FRAME close'\n"
           "  --seed N            fixed random seed\n"
           "  --screenshot FILE   write the window's picture as PNG after the last frame\n"
           "  --stats             at the end, one line on stderr about the run and the simulation\n"
           "  --poses             at the end, one line per body on stderr: position and orientation\n";
}

Window* init(int& argc, char** argv, const char* appName, const char* className)
{
    std::string error;
    if (!harness.optionsTaken && !takeOptions(argc, argv, error)) {
        std::fprintf(stderr, "voidrun: %s\n", error.c_str());
        std::exit(2);
    }
    // A picture that cannot be written is known now: say so before the run, not after it.
    if (!harness.options.screenshot.empty() && !screenshotPossible(harness.options.screenshot, error)) {
        std::fprintf(stderr, "voidrun: cannot write the screenshot %s: %s\n",
                     harness.options.screenshot.c_str(), error.c_str());
        std::exit(1);
    }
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

bool mainLoop()
{
    if (harness.options.frames != 0) harness.backend->mainLoop();
    if (harness.options.screenshot.empty() || !harness.sceneRoot) return true;
    if (!harness.backend->screenshot(harness.sceneRoot, harness.options.screenshot)) return false;
    std::fprintf(stderr, "voidrun: screenshot written to %s\n", harness.options.screenshot.c_str());
    return true;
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

void close()
{
    harness.over = true;
    harness.backend->exitMainLoop();
}

bool paced()
{
    return !harness.options.headless && harness.options.dt < 0;
}

bool fixedSeed(unsigned& seed)
{
    if (harness.options.hasSeed) seed = harness.options.seed;
    return harness.options.hasSeed;
}

long frameNumber()
{
    return harness.frame;
}

bool statsRequested()
{
    return harness.options.stats;
}

bool posesRequested()
{
    return harness.options.poses;
}

}  // namespace windowsystem
