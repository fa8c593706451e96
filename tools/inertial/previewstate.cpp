#include "tools/inertial/previewstate.h"

#include <cctype>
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

float zoomShift(const PreviewState& view)
{
    return static_cast<float>(view.zoom) * view.distance / kReferenceDistance;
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
    // with the right button brings the mesh closer.
    if (view.dragMode == 1) {
        view.rotY = view.baseRotY + x - view.pressX;
        view.rotX = view.baseRotX + y - view.pressY;
        return true;
    }
    if (view.dragMode == 2) {
        view.zoom = view.baseZoom + y - view.pressZoomY;
        return true;
    }
    return false;
}

}  // namespace inertial
