#pragma once

#include <Inventor/SbTime.h>

#include <string>

class SoNode;

// The window-system services the simulation programs use: a main window, a render area that
// draws a Coin scene and feeds it keyboard and mouse events, the event loop, modal message
// boxes, the window rectangle and the cursor, and the frame clock.
//
// Two backends: Qt over SoQt (default) and headless (--headless). The layer takes its own
// harness options out of argv in init():
//   --headless          no display needed; message boxes go to stderr
//   --frames N          the main loop returns after N frames, as when the window is closed
//   --dt S              virtual clock: frame k sees now() = 1000 + k·S seconds; S may be a
//                       fraction (1/60). Headless runs without it step 1/60 s per frame.
//   --events FILE       scripted input, delivered through the scene graph
//   --record FILE       write the run's input and time steps as an events script, as they come
//   --seed N            srand(N) after the program's own seeding (a replayed recording's own
//                       seed when it has one and --seed is not given)
//   --screenshot FILE   after the last frame, write the window's picture as PNG (needs X)
//   --stats             at the end of the run, one line on stderr about the simulation's state
//   --poses             at the end of the run, one line per body on stderr: its pose
namespace windowsystem {

struct Window;  // the main window; opaque
struct Rect { int left, top, right, bottom; };
struct Point { int x, y; };

// Takes the harness options out of argv (and reads the events file). False, with `error` set to
// one line, on a missing or bad value. Optional: init() does it when nobody did before.
bool takeOptions(int& argc, char** argv, std::string& error);
// The harness options as lines of a program's --help.
const char* optionsHelp();

// Initialises the window system and Coin. Returns null when no window system can be used
// (after one line on stderr). Bad harness options end the process with status 2.
Window* init(int& argc, char** argv, const char* appName, const char* className);

// A drawing area inside the main window, filling it.
class RenderArea
{
public:
    explicit RenderArea(Window* parent);
    ~RenderArea();
    RenderArea(const RenderArea&) = delete;
    RenderArea& operator=(const RenderArea&) = delete;
    // The scene is drawn through its camera; keyboard and mouse-button events reach its
    // SoEventCallback nodes. The caller keeps its own reference to the root.
    void setSceneGraph(SoNode* root);
    void setTitle(const char* title);
    void show();
    // From now on the area draws its scene only when drawNow asks (and when the window system
    // needs the picture again), not whenever the scene changes. False when it draws nothing at
    // all (headless).
    bool drawOnlyWhenAsked();
    // Draws the scene now, before returning.
    void drawNow();
    struct Impl;

private:
    Impl* impl;
};

void show(Window* window);
// Runs until the main window is closed (or the harness ends the run); idle time runs Coin's
// scheduled sensors. Writes the screenshot, if one was asked for, before it returns. False when
// something the run was asked for failed (the screenshot could not be written): the program then
// ends with status 1.
bool mainLoop();
// A modal box with one OK button; returns when it is closed. Texts are UTF-8.
void messageBox(Window* window, const char* text, const char* caption);
// The whole window rectangle, frame included, in screen pixels.
Rect getWindowRect(Window* window);
// A recording writes down where the program saw the cursor, from the window's top left corner.
Point getCursorPos();
void setCursorPos(int x, int y);
// The cursor as the scene sees it, read as getCursorPos reads it (a recording writes it down):
// x and y from 0 to 1 across the render area, from its bottom left corner, as Coin's view
// volume takes them; `inside` false when the cursor is off the area; `aspect` the area's width
// over its height.
struct ViewPoint { float x, y; bool inside; float aspect; };
ViewPoint cursorInView();

// The frame clock: the time of day, or the virtual clock under --dt.
SbTime now();
// Called first and last in every frame callback: the first delivers the frame's scripted
// events, the last writes the frame's lines of a recording and ends the run once the frame
// limit is reached. beginFrame returns false once
// the run is over (frame limit or scripted close): the callback then returns at once without
// rescheduling itself, because the event loop may still be draining its queues.
bool beginFrame();
void endFrame();
// The time step this frame uses: the one a replayed recording gives, else `measured` (frame step
// 1 of the frame clock). A recording writes it down.
SbTime frameStep(SbTime measured);
// Ends the main loop as closing the main window does; no frame starts after the current one.
void close();
// Whether frames run in a window on the real clock, and so are paced (not headless, no --dt).
bool paced();
// The seed of the run: --seed's, or the one a replayed recording ran with, else the program's own.
// A recording writes it down.
unsigned runSeed(unsigned programSeed);
// Number of the frame in progress, from 1 (0 before the first).
long frameNumber();
// Whether --stats asked for the end-of-run line, and --poses for the poses.
bool statsRequested();
bool posesRequested();

}  // namespace windowsystem
