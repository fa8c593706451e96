#pragma once

// Steering of the controlled craft. Steering never moves a body directly: each frame, after the
// simulation step, it adds to the body's velocity and angular velocity, and in the default mode
// an autopilot brakes the body while no steering input is given. All gains act per frame, not
// per second.

#include "shell/windowsystem.h"

class KeyboardState;
class SceneGraphObject;

namespace gauntlet {

const float TRANSLATION_GAIN = 1.0f;  // velocity units per frame and key
const float MOUSE_GAIN = 0.1f;        // × 10 / 180: angular velocity per pixel off the centre
const float KEY_TURN_GAIN = 0.01f;    // angular velocity units per frame and arrow key

struct SteeringState
{
    bool mode1 = false;  // "relative": inputs change the velocities, nothing brakes
    bool mode2 = true;   // "relative with autopilot" (default): as mode 1, plus the autopilot
    bool mouseSteering = false;  // rotation from the mouse instead of the arrow keys
    int latchM = 0;
};

extern SteeringState steering;

// The keys the steering reads, as held in one frame.
struct SteeringKeys
{
    bool space = false;
    bool w = false, s = false, a = false, d = false, q = false, e = false;
    bool left = false, right = false, up = false, down = false;
    bool leftControl = false;
};

SteeringKeys readSteeringKeys(KeyboardState& keys);

// Keys 1 and 2 (held: 2 wins when both are) and M (latched: toggles mouse steering).
void modeKeys(SteeringState& state, KeyboardState& keys);

// Space, translation keys and, in mode 2, the translation autopilot.
void steerTranslation(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys);

// Arrow keys and, in mode 2 with no arrow held, the rotation autopilot.
void turnByKeys(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys);

// The mouse's turn input: the cursor's offset from the window centre, scaled.
struct MouseTurn
{
    float mx;  // > 0: cursor left of the centre
    float my;  // < 0: cursor above the centre
    windowsystem::Point centre;  // where the cursor is put back: the centre, truncated
};

MouseTurn measureMouse(windowsystem::Rect window, windowsystem::Point cursor);

// Turns by the mouse input and, in mode 2 when the input is exactly zero, the rotation autopilot.
void turnByMouse(SceneGraphObject& body, const SteeringState& state, bool leftControl,
                 const MouseTurn& turn);

// One frame of steering of `body`: translation, then rotation by mouse (reading and re-centring
// the cursor of `window`) or by keys.
void steer(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys,
           windowsystem::Window* window);

// Frame step: the mode keys, then the steering of the manager's controlled object, if any.
void steeringStep();

}  // namespace gauntlet
