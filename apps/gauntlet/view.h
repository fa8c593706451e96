#pragma once

// The game's view: which object is controlled (V) and where the camera sits behind it (C, X, Tab).
namespace gauntlet {

struct ViewState
{
    int distanceSetting = 16;  // camera distance when Tab is not held
    int heightSetting = 1;     // camera height when Tab is not held
    bool viewFlag = false;     // true while the camera body is the controlled object
    int latchV = 0, latchC = 0, latchX = 0;
};

extern ViewState view;

// Frame step: V, C, X (latched) and Tab (held), in this order.
void viewKeys();
// Aims the camera along the controlled object and places it behind it; where a wall of the tunnel
// stands between the two, in front of the wall.
void updateCamera();

}  // namespace gauntlet
