// What the preview window shows and how keys and the mouse change it, apart
// from the drawing itself (preview.cpp), so it can be exercised without a window.
#ifndef VOIDRUN_TOOLS_INERTIAL_PREVIEWSTATE_H
#define VOIDRUN_TOOLS_INERTIAL_PREVIEWSTATE_H

namespace inertial {

// Eye distance that the view is scaled against: the start distance when there
// is no mesh, at which one pixel of a zoom drag moves the view by one unit and
// the depth range starts one unit from the eye.
constexpr float kReferenceDistance = 50.0f;

// Zoom per pixel of a right drag: the eye distance changes by this fraction
// of itself, so that a zoom feels alike near and far.
constexpr double kZoomPerPixel = 0.01;
// A notch of the wheel zooms as far as this many pixels of drag.
constexpr int kWheelPixels = 15;

struct PreviewState {
    // Distance from the eye to the centre of mass at the start (units). The
    // whole view scales with it: the axes reach distance units each way, and
    // the depth range is distance / kReferenceDistance to 40 times distance.
    float distance = kReferenceDistance;
    // Nearest eye distance a zoom reaches: just outside the bounding sphere,
    // so the eye never passes through the mesh's near side (0: no mesh).
    float nearest = 0.0f;
    // View: degrees about x and y, and the zoom in pixels of drag (eyeDistance
    // gives the distance it puts the eye at).
    int rotX = 0;
    int rotY = 0;
    int zoom = 0;
    // Drag in progress: 0 none, 1 rotating (left button), 2 zooming (right button).
    int dragMode = 0;
    int pressX = 0;
    int pressY = 0;
    int pressZoomY = 0;
    // View at the end of the last drag.
    int baseRotX = 0;
    int baseRotY = 0;
    int baseZoom = 0;
    bool showOrigin = true;
    bool showAxes = false;
    bool showCentre = false;
    bool shiftToCentre = false;
    bool showSphere = false;
};

enum class PreviewAction {
    None,
    Quit,
    PolygonPoint,
    PolygonLine,
    PolygonFill,
    Redraw,
    FullScreen,
    Resize,  // back to the initial 500 by 500
};

enum class MouseButton { Left, Right, WheelUp, WheelDown, Other };

// Start distance at which the whole mesh, bounding radius radius, fills most
// of the 45-degree view; kReferenceDistance when there is no mesh.
float startDistance(float boundingRadius);

// Starts the view on a mesh of this bounding radius: distance and nearest.
void startView(PreviewState& view, float boundingRadius);

// Distance from the eye to the centre of the view for the zoom: the start
// distance times exp(-zoom * kZoomPerPixel), never nearer than nearest nor
// farther than 20 times the start distance (inside the depth range).
float eyeDistance(const PreviewState& view);

// Applies a key (capitals act as small letters) and says what the window must do.
PreviewAction previewKey(PreviewState& view, unsigned char key);

// Button press or release at (x, y); a wheel notch is a press of its button,
// and zooms nearer (up) or farther (down). The window redraws after every call.
void previewMouse(PreviewState& view, MouseButton button, bool down, int x, int y);

// Pointer moved to (x, y) with a button held; true when the view changed.
bool previewMotion(PreviewState& view, int x, int y);

}  // namespace inertial

#endif
