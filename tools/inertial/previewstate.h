// What the preview window shows and how keys and the mouse change it, apart
// from the drawing itself (preview.cpp), so it can be exercised without a window.
#ifndef VOIDRUN_TOOLS_INERTIAL_PREVIEWSTATE_H
#define VOIDRUN_TOOLS_INERTIAL_PREVIEWSTATE_H

namespace inertial {

// Eye distance that the view is scaled against: the start distance when there
// is no mesh, at which one pixel of a zoom drag moves the view by one unit and
// the depth range starts one unit from the eye.
constexpr float kReferenceDistance = 50.0f;

struct PreviewState {
    // Distance from the eye to the centre of mass at the start (units). The
    // whole view scales with it: a drag moves distance / kReferenceDistance
    // units a pixel along the viewing axis, the axes reach distance units each
    // way, and the depth range is distance / kReferenceDistance to 40 times
    // distance.
    float distance = kReferenceDistance;
    // View: degrees about x and y, and a shift along the viewing axis in
    // pixels of drag (zoomShift gives it in units).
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

enum class MouseButton { Left, Right, Other };

// Start distance at which the whole mesh, bounding radius radius, fills most
// of the 45-degree view; kReferenceDistance when there is no mesh.
float startDistance(float boundingRadius);

// The zoom of the view as a shift along the viewing axis, in units: toward
// the eye for a positive zoom.
float zoomShift(const PreviewState& view);

// Applies a key (capitals act as small letters) and says what the window must do.
PreviewAction previewKey(PreviewState& view, unsigned char key);

// Button press or release at (x, y). The window redraws after every call.
void previewMouse(PreviewState& view, MouseButton button, bool down, int x, int y);

// Pointer moved to (x, y) with a button held; true when the view changed.
bool previewMotion(PreviewState& view, int x, int y);

}  // namespace inertial

#endif
