// Headless backend: no display needed. The main loop runs Coin's sensor queues itself; message
// boxes are written to stderr and return at once, and so are the title changes of a shown window.
// The window is a virtual 640 × 480 at (0, 0).
#include "shell/windowsystem_backend.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/sensors/SoSensorManager.h>

#include <cstdio>
#include <string>

namespace windowsystem {

// Keeps just enough state in one backend object to answer as a window system would: the window
// handed out by init, the last title, the cursor and the loop's quit flag. Work happens in the
// sensor callbacks that mainLoop runs, and exitMainLoop, called from one of them, ends the loop.
// The scene is rendered only by screenshot, from the root passed to it, since setSceneGraph stores
// none.
struct Window
{
};

struct RenderArea::Impl
{
};

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;

class HeadlessBackend : public Backend
{
public:
    Window* init(int&, char**, const char*, const char*) override
    {
        SoDB::init();
        SoNodeKit::init();
        SoInteraction::init();
        // Points at a member, so it stays valid only as long as the backend and must not be
        // deleted.
        return &window;
    }
    RenderArea::Impl* createRenderArea(Window*) override { return new RenderArea::Impl; }
    void destroyRenderArea(RenderArea::Impl* area) override { delete area; }
    void setSceneGraph(RenderArea::Impl*, SoNode*) override {}
    void setTitle(RenderArea::Impl*, const char* text) override
    {
        // A title set before show is stored silently; repeating the same title afterwards prints
        // nothing.
        if (shown && title != text) {
            std::fprintf(stderr, "[window title] %s\n", text);
            std::fflush(stderr);
        }
        title = text;
    }
    void showRenderArea(RenderArea::Impl*) override {}
    bool drawOnlyWhenAsked(RenderArea::Impl*) override { return false; }
    void drawNow(RenderArea::Impl*) override {}
    void show(Window*) override { shown = true; }

    void mainLoop() override
    {
        SoSensorManager* sensors = SoDB::getSensorManager();
        // Clears a quit left from earlier, so an exitMainLoop before this point does not count.
        quit = false;
        while (!quit) {
            sensors->processTimerQueue();
            // TRUE tells Coin the program is idle, so idle sensors run too.
            sensors->processDelayQueue(TRUE);
            SbTime next;
            // Nothing left to run: the loop would spin for ever.
            if (!sensors->isDelaySensorPending() && !sensors->isTimerSensorPending(next)) break;
        }
    }
    // Only raises the flag: the current pass over the queues still finishes, so further callbacks
    // may run.
    void exitMainLoop() override { quit = true; }

    void messageBox(Window*, const char* text, const char* caption, bool) override
    {
        std::fprintf(stderr, "[message box] %s\n%s\n[/message box]\n", caption, text);
        std::fflush(stderr);
    }
    Rect getWindowRect(Window*) override { return Rect{0, 0, WIDTH, HEIGHT}; }
    Point getCursorPos() override { return cursor; }
    // Not clamped, so the cursor may lie outside the window.
    void setCursorPos(int x, int y) override { cursor = Point{x, y}; }
    SbViewportRegion viewport() override { return SbViewportRegion(WIDTH, HEIGHT); }
    Point areaCorner() override { return Point{0, 0}; }
    bool screenshot(SoNode* root, const std::string& path) override
    {
        return renderToPng(root, WIDTH, HEIGHT, path);
    }

private:
    Window window;
    bool shown = false;
    std::string title;
    bool quit = false;
    // Starts at (320, 240), the middle of the area.
    Point cursor{WIDTH / 2, HEIGHT / 2};
};

}  // namespace

Backend* makeHeadlessBackend()
{
    return new HeadlessBackend;
}

}  // namespace windowsystem
