#include "tools/inertial/previewstate.h"

#include <cctype>
#include <algorithm>
#include <cmath>

namespace inertial {

float startDistance(float boundingRadius)
{
    if (!(boundingRadius > 0.0f) || !std::isfinite(boundingRadius)) return kReferenceDistance;
    // The sphere of the bounding radius (as drawn by key k, 1.02 times it)
    // seen under the half angle of 22.5 degrees, with a tenth to spare.
    const double halfAngle = std::acos(-1.0) / 8;
    return static_cast<float>(1.1 * 1.02 * boundingRadius / std::sin(halfAngle));
}

namespace {

// The zooms that put the eye at the nearest and the farthest distances.
int zoomFor(const PreviewState& view, double eye)
{
    return static_cast<int>(std::lround(-std::log(eye / view.distance) / kZoomPerPixel));
}

// A zoom within the reach of the view: beyond it the eye would not move, and a drag back
// would first have to undo what did nothing.
int clampZoom(const PreviewState& view, int zoom)
{
    const int closest = view.nearest > 0.0f ? zoomFor(view, view.nearest) : zoomFor(view, 1e-3 * view.distance);
    const int farthest = zoomFor(view, 20.0 * view.distance);
    return std::clamp(zoom, farthest, std::max(closest, farthest));
}

}  // namespace

void startView(PreviewState& view, float boundingRadius)
{
    view.distance = startDistance(boundingRadius);
    // The bounding sphere (1.02 times the radius) with a little to spare.
    view.nearest = boundingRadius > 0.0f && std::isfinite(boundingRadius) ? 1.1f * 1.02f * boundingRadius
                                                                          : 0.0f;
}

float eyeDistance(const PreviewState& view)
{
    const double eye = view.distance * std::exp(-view.zoom * kZoomPerPixel);
    return static_cast<float>(std::clamp(eye, double(view.nearest), 20.0 * view.distance));
}

PreviewAction previewKey(PreviewState& view, unsigned char key)
{
    switch (std::tolower(key)) {
    case 27:
    case 'q':
    case 'x':
        return PreviewAction::Quit;
    case '1':
        return PreviewAction::PolygonPoint;
    case '2':
        return PreviewAction::PolygonLine;
    case '3':
        return PreviewAction::PolygonFill;
    case 'a':
        view.showAxes = !view.showAxes;
        return PreviewAction::Redraw;
    case 'f':
        return PreviewAction::FullScreen;
    case 'k':
        view.showSphere = !view.showSphere;
        return PreviewAction::Redraw;
    case 'n':
        view.showOrigin = !view.showOrigin;
        return PreviewAction::Redraw;
    case 'o':
        view.showCentre = !view.showCentre;
        return PreviewAction::Redraw;
    case 's':
        view.shiftToCentre = !view.shiftToCentre;
        return PreviewAction::Redraw;
    case 'w':
        return PreviewAction::Resize;
    default:
        return PreviewAction::None;
    }
}

void previewMouse(PreviewState& view, MouseButton button, bool down, int x, int y)
{
    if (button == MouseButton::Left) {
        if (down) {
            view.dragMode = 1;
            view.pressX = x;
            view.pressY = y;
        } else {
            view.dragMode = 0;
            view.baseRotY = view.rotY;
            view.baseRotX = view.rotX;
        }
    } else if (button == MouseButton::WheelUp || button == MouseButton::WheelDown) {
        if (down && view.dragMode != 2) {
            view.zoom = clampZoom(view, view.zoom + (button == MouseButton::WheelUp ? 1 : -1) * kWheelPixels);
            view.baseZoom = view.zoom;
        }
    } else if (button == MouseButton::Right) {
        if (down) {
            view.dragMode = 2;
            view.pressZoomY = y;
        } else {
            view.dragMode = 0;
            view.baseZoom = view.zoom;
        }
    }
}

bool previewMotion(PreviewState& view, int x, int y)
{
    // One pixel turns by one degree or adds one to the zoom; dragging down
    // with the right button brings the mesh closer, by the same fraction of
    // the distance for every pixel.
    if (view.dragMode == 1) {
        view.rotY = view.baseRotY + x - view.pressX;
        view.rotX = view.baseRotX + y - view.pressY;
        return true;
    }
    if (view.dragMode == 2) {
        view.zoom = clampZoom(view, view.baseZoom + y - view.pressZoomY);
        // Past a limit the press point follows the pointer: a drag back moves at once.
        view.pressZoomY = y - (view.zoom - view.baseZoom);
        return true;
    }
    return false;
}

}  // namespace inertial
