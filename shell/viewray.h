#pragma once

// The line of sight through the cursor: where the tools that point at the scene (grab, inspect)
// look. Reading it reads the cursor, which a recording writes down.

#include <Inventor/SbVec3f.h>

class SoCamera;

struct ViewRay
{
    SbVec3f origin;     // world frame: on the camera's near plane
    SbVec3f direction;  // world frame, unit length
    bool inside;        // the cursor is over the render area
};

ViewRay cursorRay(const SoCamera& camera);
