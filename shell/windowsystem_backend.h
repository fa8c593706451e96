#pragma once

// Internal to the window-system layer: what each backend provides.
#include "shell/windowsystem.h"

#include <Inventor/SbViewportRegion.h>

#include <string>

class SoNode;

namespace windowsystem {

class Backend
{
public:
    virtual ~Backend() = default;
    virtual Window* init(int& argc, char** argv, const char* appName, const char* className) = 0;
    virtual RenderArea::Impl* createRenderArea(Window* parent) = 0;
    virtual void destroyRenderArea(RenderArea::Impl* area) = 0;
    virtual void setSceneGraph(RenderArea::Impl* area, SoNode* root) = 0;
    virtual void setTitle(RenderArea::Impl* area, const char* title) = 0;
    virtual void showRenderArea(RenderArea::Impl* area) = 0;
    virtual bool drawOnlyWhenAsked(RenderArea::Impl* area) = 0;
    virtual void drawNow(RenderArea::Impl* area) = 0;
    virtual void show(Window* window) = 0;
    virtual void mainLoop() = 0;
    virtual void exitMainLoop() = 0;
    virtual void messageBox(Window* window, const char* text, const char* caption,
                            bool scripted) = 0;
    virtual Rect getWindowRect(Window* window) = 0;
    virtual Point getCursorPos() = 0;
    virtual void setCursorPos(int x, int y) = 0;
    virtual SbViewportRegion viewport() = 0;
    // The render area's top left corner in screen pixels.
    virtual Point areaCorner() = 0;
    // Writes the picture of the window; false (after a line on stderr) when it cannot.
    virtual bool screenshot(SoNode* root, const std::string& path) = 0;
};

Backend* makeQtBackend();
Backend* makeHeadlessBackend();

// Renders `root` into a fresh GLUT window of the given size and writes it as PNG.
bool renderToPng(SoNode* root, int width, int height, const std::string& path);
// True when an X display can be opened.
bool displayReachable();
// Whether a picture can be written at `path` (and drawn, when `needsDisplay`); false with `why`
// set to a few words.
bool screenshotPossible(const std::string& path, bool needsDisplay, std::string& why);

}  // namespace windowsystem
