// Steering of the controlled craft against the numbers of its gains and autopilots.
#include "apps/gauntlet/steering.h"
#include "engine/scenegraphobject.h"
#include "shell/keyboardstate.h"
#include "tests/shell/keyevent.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using gauntlet::SteeringKeys;
using gauntlet::SteeringState;

// Filled by position, so this depends on the order of the fields in SteeringState: mode 1 on, mode
// 2 off. Reordering the fields would change what the mode 1 tests run with.
const SteeringState MODE_1{true, false, false, 0};
// The default state is mode 2, as ModeKeysAndTheMouseToggle checks, so the autopilots act here.
const SteeringState MODE_2{};

// The tolerance is absolute and applies to each component on its own. Very small vectors need a
// tighter one than the default, or a wrong result passes.
void expectVec(SbVec3f actual, SbVec3f expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// A craft turned away from the world axes, so that its frame vectors are not trivially exact.
struct Craft
{
    explicit Craft(int kind = KIND_FIGHTER)
    {
        body.setKind(kind);
        body.setOrientation(SbVec3f(1, 2, 3), 0.7f);
    }
    SceneGraphObject body;
};

TEST(Steering, OneFrameOfWAddsExactlyOneAlongTheNose)
{
    for (const SteeringState& mode : {MODE_1, MODE_2}) {
        Craft c;
        SteeringKeys keys;
        keys.w = true;
        gauntlet::steerTranslation(c.body, mode, keys);
        // The craft starts at rest, so the sum is the nose vector itself and can be compared
        // exactly. In mode 2 this also shows that the autopilot stays off while W is held: it
        // would take half a unit away again.
        EXPECT_EQ(c.body.getVelocity(), c.body.dirVec());
        gauntlet::steerTranslation(c.body, mode, keys);
        expectVec(c.body.getVelocity(), 2 * c.body.dirVec());
    }
}

TEST(Steering, EachTranslationKeyAlongItsAxis)
{
    Craft c;
    // Taken once before the loop: the steering changes velocity, not orientation, so the axes hold
    // for each row.
    const SbVec3f dir = c.body.dirVec(), up = c.body.upVec(), left = c.body.leftVec();
    const struct { bool SteeringKeys::*key; SbVec3f along; } table[] = {
        {&SteeringKeys::w, dir},  {&SteeringKeys::s, -dir}, {&SteeringKeys::a, left},
        {&SteeringKeys::d, -left}, {&SteeringKeys::q, up},  {&SteeringKeys::e, -up},
    };
    for (const auto& row : table) {
        // A key adds to the velocity already there, so without this reset each row would carry the
        // thrust of the rows before it.
        c.body.setVelocity(0, 0, 0);
        SteeringKeys keys;
        keys.*row.key = true;
        gauntlet::steerTranslation(c.body, MODE_2, keys);  // a held key keeps the autopilot off
        expectVec(c.body.getVelocity(), row.along);
    }
}

TEST(Steering, AutopilotBrakesByHalfAUnitPerFrameThenStops)
{
    Craft c;
    c.body.setVelocity(3.2f * c.body.dirVec());
    // The last step goes from 0.7 to 0, not to 0.2: at 1.2 the autopilot still takes half a unit,
    // at 0.7 it drops the whole rest. Braking on by fixed steps would overshoot zero and push the
    // craft backwards.
    const float speeds[] = {2.7f, 2.2f, 1.7f, 1.2f, 0.7f, 0};
    for (float expected : speeds) {
        gauntlet::steerTranslation(c.body, MODE_2, SteeringKeys());
        EXPECT_NEAR(c.body.getVelocity().length(), expected, 1e-5);
        // Braking keeps the direction of motion.
        if (expected > 0) expectVec(c.body.directionOfMotion(), c.body.dirVec(), 1e-5f);
    }
    // Exactly zero, not merely small: any remainder would leave the craft drifting.
    EXPECT_EQ(c.body.getVelocity(), SbVec3f(0, 0, 0));
}

TEST(Steering, ModeOneKeepsTheSpeed)
{
    Craft c;
    const SbVec3f v(3, -1, 0.5f);
    c.body.setVelocity(v);
    c.body.setAngularVelocity(0.2f, 0, 0);
    // Both autopilots get their chance in each frame with no key held. The comparisons below are
    // exact because mode 1 must leave both vectors untouched, not just nearly so.
    for (int frame = 0; frame < 10; ++frame) {
        gauntlet::steerTranslation(c.body, MODE_1, SteeringKeys());
        gauntlet::turnByKeys(c.body, MODE_1, SteeringKeys());
    }
    EXPECT_EQ(c.body.getVelocity(), v);
    EXPECT_EQ(c.body.getAngularVelocity(), SbVec3f(0.2f, 0, 0));
}

TEST(Steering, SpaceWithWLeavesExactlyTheNose)
{
    Craft c;
    c.body.setVelocity(7, 8, 9);
    c.body.setAngularVelocity(1, 2, 3);
    SteeringKeys keys;
    keys.space = true;
    keys.w = true;
    // The stop has to come before the thrust: (7, 8, 9) is cleared first, then W adds one unit.
    // The other way round, W would be lost and the craft would stand still. The same call clears
    // the spin too.
    gauntlet::steerTranslation(c.body, MODE_1, keys);
    EXPECT_EQ(c.body.getVelocity(), c.body.dirVec());
    EXPECT_EQ(c.body.getAngularVelocity(), SbVec3f(0, 0, 0));
    // Space alone stops everything, also in mode 1.
    c.body.setVelocity(7, 8, 9);
    c.body.setAngularVelocity(1, 2, 3);
    keys.w = false;
    gauntlet::steerTranslation(c.body, MODE_1, keys);
    EXPECT_EQ(c.body.getVelocity(), SbVec3f(0, 0, 0));
    EXPECT_EQ(c.body.getAngularVelocity(), SbVec3f(0, 0, 0));
}

TEST(Steering, RotationAutopilotShrinksBySixtiethsAndNeverStops)
{
    Craft c;
    const SbVec3f w0(0.3f, -0.2f, 0.1f);
    c.body.setAngularVelocity(w0);
    gauntlet::turnByKeys(c.body, MODE_2, SteeringKeys());
    expectVec(c.body.getAngularVelocity(), w0 * (59.0f / 60));
    // Starts at 1 because one frame has already run, which makes 600 in all.
    for (int frame = 1; frame < 600; ++frame) gauntlet::turnByKeys(c.body, MODE_2, SteeringKeys());
    const float expected = w0.length() * std::pow(59.0f / 60, 600);
    // The tolerance is relative because little is left: 0.374 times (59/60)^600 is about 1.6e-5. A
    // fixed 1e-5 would accept values far off.
    EXPECT_NEAR(c.body.getAngularVelocity().length(), expected, expected * 1e-3);
    EXPECT_GT(c.body.getAngularVelocity().length(), 0);
    // Ctrl alone is not an arrow: the autopilot still acts.
    SteeringKeys ctrl;
    ctrl.leftControl = true;
    const SbVec3f before = c.body.getAngularVelocity();
    gauntlet::turnByKeys(c.body, MODE_2, ctrl);
    // One sixtieth of a spin of about 1.6e-5 is less than 3e-7, so the default tolerance of 1e-6
    // would pass even if the autopilot had not acted.
    expectVec(c.body.getAngularVelocity(), before * (59.0f / 60), 1e-9f);
}

TEST(Steering, ArrowKeysTurnRollAndPitch)
{
    Craft c;
    const SbVec3f dir = c.body.dirVec(), up = c.body.upVec(), left = c.body.leftVec();
    const float k = gauntlet::KEY_TURN_GAIN;
    // Left Ctrl turns the left and right arrows from yaw about the up axis into roll about the
    // nose. Pitch is the same with it or without it, as the last row shows.
    const struct { bool SteeringKeys::*key; bool ctrl; SbVec3f spin; } table[] = {
        {&SteeringKeys::left, false, k * up},    {&SteeringKeys::right, false, -k * up},
        {&SteeringKeys::left, true, -k * dir},   {&SteeringKeys::right, true, k * dir},
        {&SteeringKeys::up, false, -k * left},   {&SteeringKeys::down, false, k * left},
        {&SteeringKeys::up, true, -k * left},
    };
    for (const auto& row : table) {
        c.body.setAngularVelocity(0, 0, 0);
        SteeringKeys keys;
        keys.*row.key = true;
        keys.leftControl = row.ctrl;
        gauntlet::turnByKeys(c.body, MODE_2, keys);  // an arrow held keeps the autopilot off
        expectVec(c.body.getAngularVelocity(), row.spin);
    }
}

TEST(Steering, LeftArrowTurnsTheNoseLeftAndUpArrowLiftsIt)
{
    // The signs as the player sees them, through the integration of the spin.
    for (bool left : {true, false}) {
        Craft c(KIND_BODY);
        const SbVec3f dir = c.body.dirVec(), side = c.body.leftVec(), up = c.body.upVec();
        SteeringKeys keys;
        (left ? keys.left : keys.up) = true;
        gauntlet::turnByKeys(c.body, MODE_1, keys);
        // One step of a whole second, so the spin in radians per second is also the angle turned.
        c.body.integrate(0, 1);
        const SbVec3f nose = c.body.dirVec();
        // A turn of 0.01 radians moves the nose sideways by sin(0.01), about 0.01. Half of that as
        // the limit settles the sign, and the cosine below settles the size.
        EXPECT_GT(nose.dot(left ? side : up), 0.005f);
        EXPECT_NEAR(nose.dot(dir), std::cos(0.01f), 1e-5);
    }
}

TEST(Steering, MouseOffsetFromTheCentre)
{
    using windowsystem::Point;
    using windowsystem::Rect;
    // The turn for one pixel off the centre, built from the gain so that the table holds if the
    // gain is retuned.
    const float perPixel = 1.0f / 180 * gauntlet::MOUSE_GAIN * 10;
    // In the last row the centre is (-5.5, -3.5), and the cursor goes back to (-5, -3): halves are
    // cut towards zero, not rounded down. The offset is still measured from the half pixel, so
    // -5.5 less -6 gives 0.5.
    const struct { Rect window; Point cursor; float mx, my; Point centre; } table[] = {
        {{0, 0, 640, 480}, {320, 240}, 0, 0, {320, 240}},
        {{0, 0, 640, 480}, {300, 240}, 20 * perPixel, 0, {320, 240}},  // left: positive
        {{0, 0, 640, 480}, {320, 200}, 0, -40 * perPixel, {320, 240}}, // above: negative
        {{100, 50, 740, 530}, {420, 290}, 0, 0, {420, 290}},
        // Odd sizes: the centre keeps its half pixel, the cursor goes back to a whole one.
        {{0, 0, 641, 481}, {320, 240}, 0.5f * perPixel, -0.5f * perPixel, {320, 240}},
        {{-11, -7, 0, 0}, {-6, -4}, 0.5f * perPixel, -0.5f * perPixel, {-5, -3}},
    };
    for (const auto& row : table) {
        const gauntlet::MouseTurn t = gauntlet::measureMouse(row.window, row.cursor);
        EXPECT_NEAR(t.mx, row.mx, 1e-7) << row.cursor.x;
        EXPECT_NEAR(t.my, row.my, 1e-7) << row.cursor.y;
        EXPECT_EQ(t.centre.x, row.centre.x);
        EXPECT_EQ(t.centre.y, row.centre.y);
    }
}

TEST(Steering, MouseTurnsAndRolls)
{
    Craft c;
    const SbVec3f dir = c.body.dirVec(), up = c.body.upVec(), left = c.body.leftVec();
    const gauntlet::MouseTurn turn{0.05f, -0.02f, {0, 0}};
    gauntlet::turnByMouse(c.body, MODE_2, false, turn);
    expectVec(c.body.getAngularVelocity(), 0.05f * up - 0.02f * left);
    c.body.setAngularVelocity(0, 0, 0);
    // With the roll flag set, the sideways offset rolls about the nose with the sign of Ctrl and
    // the left arrow, while the vertical one still pitches.
    gauntlet::turnByMouse(c.body, MODE_2, true, turn);
    expectVec(c.body.getAngularVelocity(), -0.05f * dir - 0.02f * left);
}

TEST(Steering, OddWindowWidthKeepsTurningAndTheAutopilotNeverActs)
{
    Craft c;
    const windowsystem::Rect odd{0, 0, 641, 480};
    windowsystem::Point cursor{320, 240};
    // The centre is at 320.5 and the cursor can only return to 320, so half a pixel is left over
    // as input in every frame.
    const float drift = 0.5f / 180 * gauntlet::MOUSE_GAIN * 10;
    for (int frame = 1; frame <= 10; ++frame) {
        const gauntlet::MouseTurn t = gauntlet::measureMouse(odd, cursor);
        gauntlet::turnByMouse(c.body, MODE_2, false, t);
        cursor = t.centre;  // put back where it was
        // The sum grows by the full drift each frame. Had the autopilot acted as well, it would
        // fall behind frame times drift.
        expectVec(c.body.getAngularVelocity(), frame * drift * c.body.upVec(), 1e-6f);
    }
    // With an even width the centred cursor gives no input, so the autopilot brakes.
    const windowsystem::Rect even{0, 0, 640, 480};
    const SbVec3f before = c.body.getAngularVelocity();
    gauntlet::turnByMouse(c.body, MODE_2, false, gauntlet::measureMouse(even, cursor));
    expectVec(c.body.getAngularVelocity(), before * (59.0f / 60), 1e-7f);
}

// Changes one key and leaves the others as they are, so a key stays held until it is sent up.
void press(KeyboardState& keys, SoKeyboardEvent::Key k, bool down)
{
    sendKey(keys, k, down);
}

TEST(Steering, ModeKeysAndTheMouseToggle)
{
    KeyboardState keys;
    SteeringState s;
    EXPECT_TRUE(s.mode2);
    EXPECT_FALSE(s.mode1);
    press(keys, SoKeyboardEvent::NUMBER_1, true);
    gauntlet::modeKeys(s, keys);
    EXPECT_TRUE(s.mode1);
    EXPECT_FALSE(s.mode2);
    press(keys, SoKeyboardEvent::NUMBER_2, true);  // both held: mode 2
    gauntlet::modeKeys(s, keys);
    EXPECT_FALSE(s.mode1);
    EXPECT_TRUE(s.mode2);
    // M held for three frames toggles once; a new press toggles back.
    press(keys, SoKeyboardEvent::M, true);
    // The mode keys are polled once a frame, so the state itself must remember that M is still
    // down. Without that, three frames would toggle three times.
    for (int frame = 0; frame < 3; ++frame) gauntlet::modeKeys(s, keys);
    EXPECT_TRUE(s.mouseSteering);
    press(keys, SoKeyboardEvent::M, false);
    // This frame with M up is what arms the toggle again. Without it the next press would count as
    // the same hold, and mouse steering would stay on.
    gauntlet::modeKeys(s, keys);
    press(keys, SoKeyboardEvent::M, true);
    gauntlet::modeKeys(s, keys);
    EXPECT_FALSE(s.mouseSteering);
}

TEST(Steering, KeysAreReadFromTheKeyboardState)
{
    KeyboardState keys;
    press(keys, SoKeyboardEvent::W, true);
    press(keys, SoKeyboardEvent::LEFT_ARROW, true);
    press(keys, SoKeyboardEvent::RIGHT_CONTROL, true);  // not tracked: no roll
    const SteeringKeys k = gauntlet::readSteeringKeys(keys);
    EXPECT_TRUE(k.w);
    EXPECT_TRUE(k.left);
    EXPECT_FALSE(k.leftControl);
    // Checking the keys not pressed catches a field that is read from the wrong key.
    EXPECT_FALSE(k.s || k.a || k.d || k.q || k.e || k.right || k.up || k.down || k.space);
}

}  // namespace
