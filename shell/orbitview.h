#pragma once

// Turning the view (box programs): the right button dragged orbits the camera about the box's
// centre, the wheel or + and - zoom, Home returns to the first view. The first view is the one
// the program set up (the fixed view of the box programs), taken again whenever the program
// builds its scene; as long as the view has not been turned or zoomed the camera is left exactly
// as the program put it.

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

class SoCamera;
class SoEvent;

class OrbitView
{
public:
    static constexpr float RADIANS_PER_PIXEL = 0.01f;
    static constexpr float ZOOM_STEP = 0.85f;  // distance factor per notch or key press
    static constexpr float NEAREST = 0.1f, FARTHEST = 4.0f;  // zoom bounds, of the first distance

    // The camera as the program placed it: the first view, about `centre` (world frame).
    void takeFirstView(const SoCamera& camera, const SbVec3f& centre);
    // Wheel notches (mouse buttons 4 and 5), counted until the frame takes them.
    void handleEvent(const SoEvent* event);
    // One frame: the drag of the right button (`dragging`, the cursor at `x`, `y` in pixels),
    // the zoom keys pressed and the wheel, Home; then places the camera.
    void frame(SoCamera& camera, bool dragging, int x, int y, int zoomIn, int zoomOut, bool home);
    bool turned() const { return yaw != 0 || pitch != 0 || zoom != 1; }

private:
    void place(SoCamera& camera) const;

    SbVec3f centre{0, 0, 0};
    SbVec3f firstPosition{0, 0, 0};
    SbRotation firstOrientation;
    float yaw = 0, pitch = 0, zoom = 1;
    bool dragged = false;  // the button was held in the last frame, at lastX, lastY
    int lastX = 0, lastY = 0;
    int wheel = 0;         // notches: positive toward the centre
};
