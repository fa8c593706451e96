#include "apps/gauntlet/steering.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/keyboardstate.h"

namespace gauntlet {

SteeringState steering;

namespace {

// Shrinks a spin by r/6 = 1/60 of itself per frame. It only ever shrinks a non-zero spin, never
// zeroes it; w0 is the spin's length before this frame's rotation input.
void rotationAutopilot(SceneGraphObject& body, float w0)
{
    if (w0 > w0 / 10) {
        const SbVec3f w = body.getAngularVelocity();
        body.setAngularVelocity(w - (MOUSE_GAIN * w) / 6);
    } else {
        body.setAngularVelocity(0, 0, 0);
    }
}

}  // namespace

SteeringKeys readSteeringKeys(KeyboardState& keys)
{
    const struct { bool SteeringKeys::*held; int index; } table[] = {
        {&SteeringKeys::space, KEY_SPACE}, {&SteeringKeys::w, KEY_W},
        {&SteeringKeys::s, KEY_S},         {&SteeringKeys::a, KEY_A},
        {&SteeringKeys::d, KEY_D},         {&SteeringKeys::q, KEY_Q},
        {&SteeringKeys::e, KEY_E},         {&SteeringKeys::left, KEY_LEFT},
        {&SteeringKeys::right, KEY_RIGHT}, {&SteeringKeys::up, KEY_UP},
        {&SteeringKeys::down, KEY_DOWN},   {&SteeringKeys::leftControl, KEY_LEFT_CONTROL},
    };
    SteeringKeys k;
    for (const auto& row : table) k.*row.held = keys.isDown(row.index);
    return k;
}

void modeKeys(SteeringState& state, KeyboardState& keys)
{
    if (keys.isDown(KEY_1)) {
        state.mode1 = true;
        state.mode2 = false;
    }
    if (keys.isDown(KEY_2)) {
        state.mode1 = false;
        state.mode2 = true;
    }
    if (app::latchedPress(keys.isDown(KEY_M), state.latchM))
        state.mouseSteering = !state.mouseSteering;
}

void steerTranslation(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys)
{
    // The brake acts every frame Space is held; the keys below still add in the same frame.
    if (keys.space) {
        body.setVelocity(0, 0, 0);
        body.setAngularVelocity(0, 0, 0);
    }
    const float g = TRANSLATION_GAIN;
    SbVec3f v = body.getVelocity();
    if (keys.w) v += g * body.dirVec();
    if (keys.s) v -= g * body.dirVec();
    if (keys.a) v += g * body.leftVec();
    if (keys.d) v -= g * body.leftVec();
    if (keys.q) v += g * body.upVec();
    if (keys.e) v -= g * body.upVec();
    const bool translating = keys.w || keys.s || keys.a || keys.d || keys.q || keys.e;
    if (state.mode2 && !translating) {
        // Brake by g/2 per frame down to g, then stop.
        if (v.length() > g) v -= (g * body.directionOfMotion()) / 2;
        else v.setValue(0, 0, 0);
    }
    body.setVelocity(v);
}

void turnByKeys(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys)
{
    const float w0 = body.getAngularVelocity().length();
    const float k = KEY_TURN_GAIN;
    SbVec3f w = body.getAngularVelocity();
    // A positive spin about up turns the nose towards left; Ctrl turns the side arrows to roll.
    if (keys.left) w += keys.leftControl ? -k * body.dirVec() : k * body.upVec();
    if (keys.right) w += keys.leftControl ? k * body.dirVec() : -k * body.upVec();
    if (keys.up) w -= k * body.leftVec();
    if (keys.down) w += k * body.leftVec();
    body.setAngularVelocity(w);
    const bool turning = keys.left || keys.right || keys.up || keys.down;
    if (state.mode2 && !turning) rotationAutopilot(body, w0);
}

MouseTurn measureMouse(windowsystem::Rect window, windowsystem::Point cursor)
{
    // The centre keeps its half pixel; the cursor can only be put back to a whole one.
    const float cx = window.left + (window.right - window.left) / 2.0f;
    const float cy = window.top + (window.bottom - window.top) / 2.0f;
    MouseTurn turn;
    turn.mx = (cx - cursor.x) / 180 * MOUSE_GAIN * 10;
    turn.my = -(cy - cursor.y) / 180 * MOUSE_GAIN * 10;
    turn.centre = windowsystem::Point{static_cast<int>(cx), static_cast<int>(cy)};
    return turn;
}

void turnByMouse(SceneGraphObject& body, const SteeringState& state, bool leftControl,
                 const MouseTurn& turn)
{
    const float w0 = body.getAngularVelocity().length();
    SbVec3f w = body.getAngularVelocity();
    if (leftControl) w -= turn.mx * body.dirVec();  // roll
    else w += turn.mx * body.upVec();               // turn
    w += turn.my * body.leftVec();                  // pitch
    body.setAngularVelocity(w);
    if (state.mode2 && turn.mx == 0 && turn.my == 0) rotationAutopilot(body, w0);
}

void steer(SceneGraphObject& body, const SteeringState& state, const SteeringKeys& keys,
           windowsystem::Window* window)
{
    steerTranslation(body, state, keys);
    if (state.mouseSteering) {
        const MouseTurn turn =
            measureMouse(windowsystem::getWindowRect(window), windowsystem::getCursorPos());
        turnByMouse(body, state, keys.leftControl, turn);
        windowsystem::setCursorPos(turn.centre.x, turn.centre.y);
    } else {
        turnByKeys(body, state, keys);
    }
}

void steeringStep()
{
    modeKeys(steering, *app::keyboardState);
    SceneGraphObject* body = app::manager->getControlled();
    if (!body) return;
    steer(*body, steering, readSteeringKeys(*app::keyboardState), app::mainWindow);
}

}  // namespace gauntlet
