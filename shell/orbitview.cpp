/*
 * Holds the first view and, apart from it, a yaw, a pitch and a zoom gathered from the input. The
 * camera is computed from these afresh each time rather than moved from its last place, so
 * rounding does not build up in it. Wheel events are counted as they come and used up by the next
 * frame.
 */
#include "shell/orbitview.h"

#include <Inventor/events/SoMouseButtonEvent.h>
#include <Inventor/nodes/SoCamera.h>

#include <algorithm>
#include <cmath>

namespace {

const float MAX_PITCH = 1.5f;  // radians: just short of looking straight down or up

}  // namespace

// The camera must stand as the program put it: one already turned by place() would be turned
// twice. Yaw, pitch and zoom are kept, so a turned view carries over to the new scene.
void OrbitView::takeFirstView(const SoCamera& camera, const SbVec3f& c)
{
    centre = c;
    firstPosition = camera.position.getValue();
    firstOrientation = camera.orientation.getValue();
}

void OrbitView::handleEvent(const SoEvent* event)
{
    if (SoMouseButtonEvent::isButtonPressEvent(event, SoMouseButtonEvent::BUTTON4)) ++wheel;
    if (SoMouseButtonEvent::isButtonPressEvent(event, SoMouseButtonEvent::BUTTON5)) --wheel;
}

void OrbitView::frame(SoCamera& camera, bool dragging, int x, int y, int zoomIn, int zoomOut, bool home)
{
    const bool wasTurned = turned();
    // The first frame of a drag only records the cursor, so the view does not jump. After that, 10
    // pixels to the right change the yaw by -0.1 radians.
    if (dragging && dragged) {
        yaw -= static_cast<float>(x - lastX) * RADIANS_PER_PIXEL;
        pitch = std::clamp(pitch - static_cast<float>(y - lastY) * RADIANS_PER_PIXEL, -MAX_PITCH, MAX_PITCH);
    }
    dragged = dragging;
    lastX = x;
    lastY = y;
    const int notches = wheel + zoomIn - zoomOut;
    wheel = 0;
    // Two notches in give 0.85 * 0.85 = 0.7225 of the distance.
    if (notches != 0) zoom = std::clamp(zoom * std::pow(ZOOM_STEP, static_cast<float>(notches)), NEAREST, FARTHEST);
    // Comes last, so Home overrides a drag or zoom of the same frame.
    if (home) yaw = pitch = 0, zoom = 1;
    // wasTurned gives one more placement after Home, which puts the first view back; from then on
    // the camera is left alone.
    if (turned() || wasTurned) place(camera);
}

void OrbitView::place(SoCamera& camera) const
{
    if (!turned()) {
        camera.position = firstPosition;
        camera.orientation = firstOrientation;
        return;
    }
    // Yaw about the world's up, pitch about the first view's right, both about the centre.
    SbVec3f right;
    firstOrientation.multVec(SbVec3f(1, 0, 0), right);
    SbRotation turn(right, pitch);
    turn *= SbRotation(SbVec3f(0, 1, 0), yaw);
    SbVec3f offset;
    // Position and orientation get the same turn, so the centre keeps its place in the picture.
    turn.multVec((firstPosition - centre) * zoom, offset);
    camera.position = centre + offset;
    SbRotation orientation = firstOrientation;
    orientation *= turn;
    camera.orientation = orientation;
}
