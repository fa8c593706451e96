/*
 * Runs the program's window through a Backend, Qt or headless, and adds scripted input, a virtual
 * clock and a recording. The state sits in one harness: takeOptions fills it from argv and init
 * creates the backend, which has to happen before anything that draws, shows or reads the cursor.
 * In each frame beginFrame delivers the scripted events and moves the clock, frameStep settles the
 * step to simulate, and endFrame stops the run at the frame limit. mainLoop returns after the last
 * frame, once the recording is closed and the screenshot taken.
 */
#include "shell/windowsystem.h"

#include "shell/eventrecorder.h"
#include "shell/eventscript.h"
#include "shell/optionreader.h"
#include "shell/windowsystem_backend.h"

#include <Inventor/SoDB.h>
#include <Inventor/actions/SoHandleEventAction.h>
#include <Inventor/events/SoKeyboardEvent.h>
#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoEventCallback.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace windowsystem {
namespace {

const double HEADLESS_STEP = 1.0 / 60;  // seconds per frame of a headless run without --dt

struct Options
{
    bool headless = false;
    long frames = -1;        // -1: no limit
    double dt = -1;          // -1: real clock
    std::string eventsFile;
    // A flag of its own, because 0 is a seed like any other.
    bool hasSeed = false;
    unsigned seed = 0;
    std::string screenshot;
    bool stats = false;
    bool poses = false;
    std::string recordFile;
};

struct Harness
{
    Options options;
    // Tells init that argv has been read already, so a program may call takeOptions itself
    // beforehand.
    bool optionsTaken = false;
    Backend* backend = nullptr;
    std::vector<ScriptedEvent> events;
    // The first event not yet delivered. It only moves forward, so the events must be in the order
    // of their frames.
    size_t nextEvent = 0;
    bool delivering = false;  // the scripted events of a frame are being delivered
    // 0 until the first beginFrame, so the first frame is number 1.
    long frame = 0;
    SoNode* sceneRoot = nullptr;   // not referenced: the program holds it
    // What the render area shows and scripted events are delivered to: the recorder's event
    // callback, then the program's scene. Referenced while the render area lives.
    SoGroup* eventRoot = nullptr;
    Window* window = nullptr;
    bool over = false;  // the run has ended; no further frame may start

    // A script with time steps drives the clock: frame k sees 1000 s plus the steps up to k.
    bool stepped = false;
    bool frameHasStep = false;  // this frame's script gave its step
    double frameStep = 0;
    double virtualTime = 0;

    std::string commandLine;
    EventRecorder recorder;
};

Harness harness;

// Removes the harness options from argv, so that the rest reaches the program and the binding.
bool parseOptions(int& argc, char** argv, Options& o, std::string& error)
{
    OptionReader r{argc, argv, 1, error};
    // Arguments that are not options here move down in place, since out never passes r.i: "prog
    // --stats a --dt 0.02 b" becomes "prog a b" with an argc of 3. After an error argc keeps its
    // old value.
    int out = 1;
    for (; r.i < argc; ++r.i) {
        const std::string arg = argv[r.i];
        long n = 0;
        bool ok = true;
        if (arg == "--headless") o.headless = true;
        else if (arg == "--frames") ok = r.count(o.frames);
        else if (arg == "--dt") ok = r.fraction(o.dt, 1e6, "a time step in seconds of 0 or more (0.02, 1/60)");
        else if (arg == "--events") ok = r.value(o.eventsFile);
        else if (arg == "--seed") {
            ok = r.count(n);
            o.hasSeed = true;
            o.seed = static_cast<unsigned>(n);
        } else if (arg == "--screenshot") ok = r.value(o.screenshot);
        else if (arg == "--stats") o.stats = true;
        else if (arg == "--poses") o.poses = true;
        else if (arg == "--record") ok = r.value(o.recordFile);
        else argv[out++] = argv[r.i];
        if (!ok) return false;
    }
    argc = out;
    // Restores the null pointer that ends argv. The slot exists, as argc can only have shrunk.
    argv[argc] = nullptr;
    // Headless, the time of day would advance each frame by the few microseconds a frame takes
    // there: a virtual clock of the window's own frame rate instead.
    if (o.headless && o.dt < 0) o.dt = HEADLESS_STEP;
    return true;
}

bool loadEvents(const std::string& file, std::string& error)
{
    std::ifstream in(file);
    if (!in) {
        error = "cannot open the events file '" + file + "'";
        return false;
    }
    EventScript script;
    if (!parseEventScript(in, script, error)) {
        error = file + ": " + error;
        return false;
    }
    harness.events = std::move(script.events);
    // With steps in the script, now() follows them, and --dt serves only the frames that have
    // none.
    harness.stepped = script.hasSteps;
    // A recording replays with the seed it ran with, unless --seed says otherwise.
    if (script.hasSeed && !harness.options.hasSeed) {
        harness.options.hasSeed = true;
        harness.options.seed = script.seed;
    }
    return true;
}

// The program and its arguments as typed, for the recording's first line.
std::string commandLine(int argc, char** argv)
{
    // Reads argv[0] without looking at argc, so there must be a program name. "./bin/sim a b"
    // becomes "sim a b".
    std::string line = argv[0];
    const auto slash = line.rfind('/');
    if (slash != std::string::npos) line.erase(0, slash + 1);
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    return line;
}

// Screen to window coordinates, so that a recording replays wherever the window stands: with the
// window at (500, 400), the point (510, 420) becomes (10, 20).
Point fromWindowCorner(Point p)
{
    const Rect rect = getWindowRect(harness.window);
    return Point{p.x - rect.left, p.y - rect.top};
}

// Keyboard and mouse-button events on their way to the program's scene, written into the
// recording: between frames for the frame that comes next, during a frame's delivery for it.
void recordInput(void*, SoEventCallback* node)
{
    // Input after the end is left out, as it would belong to a frame that never starts.
    if (harness.recorder.isOpen() && !harness.over)
        harness.recorder.input(node->getEvent(), harness.delivering ? harness.frame : harness.frame + 1);
}

// True for --frames 0 as well. The backend is told this with each message box.
bool scripted()
{
    return harness.options.frames >= 0 || !harness.options.eventsFile.empty();
}

// Close, cursor and step events take effect at once. A press or release becomes a Coin event and
// goes through eventRoot, where it passes the recorder's callback like real input, so a replay can
// itself be recorded.
void deliver(const ScriptedEvent& ev)
{
    switch (ev.type) {
    case ScriptedEvent::CLOSE:
        close();
        return;
    case ScriptedEvent::CURSOR: {
        // Not through setCursorPos: a recording of this run must see the program read it.
        const Rect rect = getWindowRect(harness.window);
        harness.backend->setCursorPos(rect.left + ev.x, rect.top + ev.y);
        return;
    }
    case ScriptedEvent::STEP:
        harness.frameHasStep = true;
        harness.frameStep = ev.step;
        return;
    case ScriptedEvent::PRESS:
    case ScriptedEvent::RELEASE:
        break;
    }
    // Without a scene there is nobody to receive a key or button; the other kinds of event have
    // been dealt with above.
    if (!harness.eventRoot) return;
    const SoButtonEvent::State state =
        ev.type == ScriptedEvent::PRESS ? SoButtonEvent::DOWN : SoButtonEvent::UP;
    SoKeyboardEvent key;
    SoMouseButtonEvent button;
    // Points to one of the two local events, which is enough because the action is applied before
    // this function returns.
    SoButtonEvent* event = &key;
    if (ev.isButton) {
        button.setButton(static_cast<SoMouseButtonEvent::Button>(ev.code));
        event = &button;
    } else {
        key.setKey(static_cast<SoKeyboardEvent::Key>(ev.code));
    }
    event->setState(state);
    // In a stepped run this is the time before the frame's own step, which beginFrame adds only
    // after the delivery.
    event->setTime(now());
    const SbViewportRegion vp = harness.backend->viewport();
    const Point cursor = harness.backend->getCursorPos();  // the layer's own look: not recorded
    const Rect rect = getWindowRect(harness.window);
    // Coin counts rows from the bottom and the cursor from the top: in a window 480 pixels high,
    // row 0 becomes 479.
    event->setPosition(SbVec2s(static_cast<short>(cursor.x - rect.left),
                               static_cast<short>(vp.getWindowSize()[1] - 1 - (cursor.y - rect.top))));
    SoHandleEventAction action(vp);
    action.setEvent(event);
    action.apply(harness.eventRoot);
}

}  // namespace

bool takeOptions(int& argc, char** argv, std::string& error)
{
    // Taken before parsing, which removes the harness options from argv.
    harness.commandLine = commandLine(argc, argv);
    if (!parseOptions(argc, argv, harness.options, error)) return false;
    harness.optionsTaken = true;
    if (!harness.options.eventsFile.empty() && !loadEvents(harness.options.eventsFile, error)) return false;
    const Options& o = harness.options;
    // The recording starts last, when the options and the events file have been accepted.
    return o.recordFile.empty() || harness.recorder.start(o.recordFile, o.eventsFile, harness.commandLine, error);
}

const char* optionsHelp()
{
    return "  --headless          no window; message boxes go to stderr\n"
           "  --frames N          end after N frames, as if the window were closed\n"
           "  --dt S              virtual clock: frame k sees the time 1000 + k*S seconds; S may\n"
           "                      be a fraction (1/60); headless runs without --dt step 1/60 s\n"
           "  --events FILE       scripted input: lines 'FRAME press|release KEY', 'FRAME cursor X Y',\n"
           "                      'FRAME close'; KEY a Coin key name (W, LEFT_ARROW, F2) or a mouse\n"
           "                      button: BUTTON1 left, BUTTON2 right, BUTTON3 middle, BUTTON4/5\n"
           "                      a notch of the wheel up/down\n"
           "  --seed N            fixed random seed (a recording's own, when it is replayed)\n"
           "  --record FILE       write the run's input and time steps as they come, as an events\n"
           "                      script that --events replays exactly, headless or in a window\n"
           "  --screenshot FILE   write the window's picture as PNG after the last frame\n"
           "  --stats             at the end, one line on stderr about the run and the simulation\n"
           "                      (with the mechanical energy of the moving bodies)\n"
           "  --poses             at the end, one line per body on stderr: position, orientation,\n"
           "                      velocity and angular velocity\n";
}

Window* init(int& argc, char** argv, const char* appName, const char* className)
{
    std::string error;
    if (!harness.optionsTaken && !takeOptions(argc, argv, error)) {
        std::fprintf(stderr, "voidrun: %s\n", error.c_str());
        std::exit(2);
    }
    // A picture that cannot be written is known now: say so before the run, not after it.
    const Options& o = harness.options;
    if (!o.screenshot.empty() && !screenshotPossible(o.screenshot, o.headless, error)) {
        std::fprintf(stderr, "voidrun: cannot write the screenshot %s: %s\n",
                     harness.options.screenshot.c_str(), error.c_str());
        std::exit(1);
    }
    harness.backend = harness.options.headless ? makeHeadlessBackend() : makeQtBackend();
    harness.window = harness.backend->init(argc, argv, appName, className);
    // After the backend's init, so that random numbers drawn in there cannot shift the program's
    // sequence.
    if (harness.window && harness.options.hasSeed) std::srand(harness.options.seed);
    return harness.window;
}


// Calls the backend straight away, so init must have run.
RenderArea::RenderArea(Window* parent) : impl(harness.backend->createRenderArea(parent)) {}
RenderArea::~RenderArea()
{
    // The area goes first, while the graph it shows is still referenced.
    harness.backend->destroyRenderArea(impl);
    if (harness.eventRoot) harness.eventRoot->unref();
    harness.eventRoot = nullptr;
}
void RenderArea::setSceneGraph(SoNode* root)
{
    // The bare scene, without the recorder's callback, is what mainLoop hands to the screenshot.
    harness.sceneRoot = root;
    if (!harness.eventRoot) {
        harness.eventRoot = new SoGroup;
        harness.eventRoot->ref();
        // The callback is child 0, before the scene, so it sees an event even when a node of the
        // scene handles it and ends the traversal.
        auto* recorder = new SoEventCallback;
        recorder->addEventCallback(SoKeyboardEvent::getClassTypeId(), recordInput, nullptr);
        recorder->addEventCallback(SoMouseButtonEvent::getClassTypeId(), recordInput, nullptr);
        harness.eventRoot->addChild(recorder);
    }
    // Child 1 is the scene of an earlier call. Removing it drops the group's reference, so the
    // program needs its own if it sets the same root again.
    if (harness.eventRoot->getNumChildren() > 1) harness.eventRoot->removeChild(1);
    harness.eventRoot->addChild(root);
    harness.backend->setSceneGraph(impl, harness.eventRoot);
}
void RenderArea::setTitle(const char* title)
{
    harness.backend->setTitle(impl, title);
}

bool RenderArea::drawOnlyWhenAsked()
{
    return harness.backend->drawOnlyWhenAsked(impl);
}

void RenderArea::drawNow()
{
    harness.backend->drawNow(impl);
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
    // With --frames 0 no frame runs, but the recording is still closed and the screenshot still
    // taken.
    if (harness.options.frames != 0) harness.backend->mainLoop();
    if (!harness.recorder.finish(harness.frame)) {
        std::fprintf(stderr, "voidrun: the recording %s could not be written whole\n",
                     harness.recorder.path().c_str());
        return false;
    }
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

// The recorder gets the point relative to the window, the caller the one in screen coordinates.
Point getCursorPos()
{
    const Point p = harness.backend->getCursorPos();
    if (harness.recorder.isOpen()) {
        const Point seen = fromWindowCorner(p);
        harness.recorder.cursorSeen(seen.x, seen.y, harness.frame);
    }
    return p;
}

ViewPoint cursorInView()
{
    // The recording version of the call, so a replay gives the same view point.
    const Point cursor = getCursorPos();
    const Point corner = harness.backend->areaCorner();
    const SbVec2s size = harness.backend->viewport().getWindowSize();
    // At least 1, so that an area without a size does not lead to a division by zero.
    const float w = std::max<float>(size[0], 1), h = std::max<float>(size[1], 1);
    // Pixel centres: the pixel row 0 is the top one.
    const float x = (static_cast<float>(cursor.x - corner.x) + 0.5f) / w;
    // Turned round so that y grows upwards: in an area of 100 rows the top one gives 1 - 0.5 / 100
    // = 0.995.
    const float y = 1 - (static_cast<float>(cursor.y - corner.y) + 0.5f) / h;
    return ViewPoint{x, y, x >= 0 && x <= 1 && y >= 0 && y <= 1, w / h};
}

void setCursorPos(int x, int y)
{
    harness.backend->setCursorPos(x, y);
    if (harness.recorder.isOpen()) {
        const Point moved = fromWindowCorner(Point{x, y});
        harness.recorder.cursorMoved(moved.x, moved.y);
    }
}

SbTime now()
{
    // The script's steps come before --dt, and --dt before the time of day.
    if (harness.stepped) return SbTime(1000.0 + harness.virtualTime);
    // Multiplied rather than summed up, so rounding does not build up over a long run. With --dt
    // 0.02, frame 3 sees 1000.06.
    if (harness.options.dt >= 0)
        return SbTime(1000.0 + static_cast<double>(harness.frame) * harness.options.dt);
    return SbTime::getTimeOfDay();
}

bool beginFrame()
{
    // Tested before the events are delivered, so a scripted close lets its own frame run to the
    // end and stops the next one.
    if (harness.over) return false;
    ++harness.frame;
    // Cleared before the delivery, because a step event in it sets the flag again.
    harness.frameHasStep = false;
    harness.delivering = true;
    while (harness.nextEvent < harness.events.size() &&
           harness.events[harness.nextEvent].frame <= harness.frame) {
        deliver(harness.events[harness.nextEvent]);
        ++harness.nextEvent;
    }
    harness.delivering = false;
    // A frame the script gives no step (past a recording's end) steps by --dt, or not at all.
    if (harness.stepped)
        harness.virtualTime += harness.frameHasStep ? harness.frameStep : std::max(harness.options.dt, 0.0);
    return true;
}

SbTime frameStep(SbTime measured)
{
    // The script's number is used as it stands, since a difference of two clock readings near 1000
    // could be off in its last digits. The recorder gets the step that is really used.
    const SbTime step = harness.frameHasStep ? SbTime(harness.frameStep) : measured;
    if (harness.recorder.isOpen()) harness.recorder.step(step.getValue(), harness.frame);
    return step;
}

void endFrame()
{
    harness.recorder.endFrame();
    if (harness.options.frames >= 0 && harness.frame >= harness.options.frames) {
        // Makes beginFrame refuse if the backend asks for one more frame before its loop ends, so
        // with --frames 5 the count stays at 5.
        harness.over = true;
        harness.backend->exitMainLoop();
    }
}

void close()
{
    harness.over = true;
    harness.backend->exitMainLoop();
}

// A script with steps but no --dt is still paced in a window, so a replay there can be watched at
// a normal rate.
bool paced()
{
    return !harness.options.headless && harness.options.dt < 0;
}

// Prefers --seed, then the seed of a replayed recording, then the program's own. The choice is
// recorded, so a run started without --seed can be repeated. Seeding the generator is left to the
// caller.
unsigned runSeed(unsigned programSeed)
{
    const unsigned seed = harness.options.hasSeed ? harness.options.seed : programSeed;
    if (harness.recorder.isOpen()) harness.recorder.seed(seed);
    return seed;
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
