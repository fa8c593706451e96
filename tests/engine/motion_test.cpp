// Control frame, rotations, spins and the integration step against closed forms.
#include "engine/objectlight.h"
#include "engine/scenegraphobject.h"
#include "meshfixture.h"

#include <Inventor/nodes/SoMatrixTransform.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const float PI = 3.14159265f;

void expectVec(SbVec3f actual, SbVec3f expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

TEST(ControlFrame, OrdinaryAndFighterFrames)
{
    SceneGraphObject body;
    body.setOrientation(SbRotation::identity());
    expectVec(body.dirVec(), SbVec3f(0, 0, 1));
    expectVec(body.upVec(), SbVec3f(0, 1, 0));
    expectVec(body.leftVec(), SbVec3f(1, 0, 0));

    SceneGraphObject fighter;
    fighter.setKind(KIND_FIGHTER);
    fighter.setOrientation(SbRotation::identity());
    expectVec(fighter.dirVec(), SbVec3f(-1, 0, 0));
    expectVec(fighter.upVec(), SbVec3f(0, 0, -1));
    expectVec(fighter.leftVec(), SbVec3f(0, 1, 0));

    // The game turns its fighter so that it flies along −z with its top up.
    fighter.rotate(SbVec3f(0, 1, 0), -PI / 2);
    fighter.rotate(SbVec3f(0, 0, 1), PI / 2);
    expectVec(fighter.dirVec(), SbVec3f(0, 0, -1));
    expectVec(fighter.upVec(), SbVec3f(0, 1, 0));
}

TEST(ControlFrame, RotationsAboutFrameAxesAndSpins)
{
    SceneGraphObject obj;
    obj.rotateAboutUp(PI / 2);  // a positive turn about up brings forward to left
    expectVec(obj.dirVec(), SbVec3f(1, 0, 0));
    expectVec(obj.leftVec(), SbVec3f(0, 0, -1));
    obj.rotateAboutLeft(PI / 2);  // a positive turn about left brings up to forward
    expectVec(obj.upVec(), SbVec3f(1, 0, 0));
    expectVec(obj.dirVec(), SbVec3f(0, -1, 0));

    SceneGraphObject spin;
    spin.addSpinAboutUp(2);
    expectVec(spin.getAngularVelocity(), SbVec3f(0, -2, 0));
    spin.addSpinAboutLeft(3);
    expectVec(spin.getAngularVelocity(), SbVec3f(-3, -2, 0));
    spin.addSpinAboutDir(4);
    expectVec(spin.getAngularVelocity(), SbVec3f(-3, -2, 4));
}

TEST(ControlFrame, DirectionOfMotion)
{
    SceneGraphObject obj;
    expectVec(obj.directionOfMotion(), obj.dirVec());
    obj.setVelocity(0, 3, 4);
    expectVec(obj.directionOfMotion(), SbVec3f(0, 0.6f, 0.8f));
}

TEST(Integrate, DampedBodyMovesWithItsOldVelocity)
{
    SceneGraphObject obj;
    obj.setVelocity(10, 0, 0);
    obj.setDamping(1);
    obj.integrate(0, 0.1);
    expectVec(obj.getPosition(), SbVec3f(1, 0, 0));
    expectVec(obj.getVelocity(), SbVec3f(9, 0, 0));
    expectVec(obj.getPreviousPosition(), SbVec3f(0, 0, 0));
}

// The force is an acceleration (the mass does not enter), and the position follows it exactly,
// x = x0 + v0 t + ½ f t², whatever the step: a thrown body keeps its energy in flight.
TEST(Integrate, ForceIsAnAccelerationFollowedExactly)
{
    for (const double dt : {0.5, 0.1, 1.0 / 60}) {
        SceneGraphObject obj;
        obj.setMass(50);
        obj.setForce(0, -10, 0);
        obj.setVelocity(3, 20, 0);
        const int steps = static_cast<int>(std::lround(4 / dt));
        for (int k = 0; k < steps; ++k) obj.integrate(0, dt);
        // After 4 s: x = 3·4, y = 20·4 − 5·16.
        expectVec(obj.getPosition(), SbVec3f(12, 0, 0), 2e-4f);
        expectVec(obj.getVelocity(), SbVec3f(3, -20, 0), 1e-4f);
    }
}

TEST(Integrate, SpinTurnsByRateTimesTime)
{
    SceneGraphObject obj;
    obj.setOrientation(SbVec3f(1, 0, 0), 0.3f);
    const SbVec3f axis = obj.dirVec();
    const SbRotation before = obj.getOrientation();
    obj.addSpinAboutDir(0.8f);
    obj.integrate(0, 0.5);
    SbRotation expected = before;
    expected *= SbRotation(axis, 0.4f);
    EXPECT_TRUE(obj.getOrientation().equals(expected, 1e-5f));
    expectVec(obj.dirVec(), axis);  // turning about the forward axis keeps it
}

TEST(Integrate, ZeroStepRecordsButDoesNotMove)
{
    SceneGraphObject obj;
    obj.setPosition(1, 2, 3);
    obj.setVelocity(4, 5, 6);
    obj.setAngularVelocity(0, 1, 0);
    obj.integrate(0, 0);
    expectVec(obj.getPosition(), SbVec3f(1, 2, 3));
    expectVec(obj.getPreviousPosition(), SbVec3f(1, 2, 3));
    expectVec(obj.getVelocity(), SbVec3f(4, 5, 6));
    EXPECT_TRUE(obj.getOrientation().equals(SbRotation::identity(), 0));
    EXPECT_EQ(obj.getTransform()->matrix.getValue()[3][2], 3);
    // L = m I ω with the default tensor 100 per unit mass and mass 10.
    expectVec(obj.getAngularMomentum(), SbVec3f(0, 1000, 0), 1e-2f);
}

TEST(Integrate, StaticObjectOnlyRefreshesItsTransform)
{
    SceneGraphObject obj;
    obj.setStatic(true);
    obj.setPosition(1, 0, 0);
    obj.setVelocity(5, 0, 0);
    obj.integrate(0, 1);
    expectVec(obj.getPosition(), SbVec3f(1, 0, 0));
    expectVec(obj.getPreviousPosition(), SbVec3f(0, 0, 0));
    EXPECT_EQ(obj.getTransform()->matrix.getValue()[3][0], 1);
}

TEST(Integrate, WorldTensorsFollowTheOrientation)
{
    // Principal moments 1, 2, 3 per unit mass, mass 2, turned a quarter turn about z: the
    // body's x axis lies along world y, so the world tensor is 2 · diag(2, 1, 3).
    fixture::TempFile file(fixture::cubeShape() + fixture::worldInfo("IT&BB", fixture::standardRows()));
    SceneGraphObject obj;
    obj.setMass(2);
    ASSERT_TRUE(obj.loadMesh(file.name(), 3, true));
    obj.setOrientation(SbVec3f(0, 0, 1), PI / 2);
    obj.setAngularVelocity(1, 1, 1);
    obj.integrate(0, 0);
    const SbMatrix world = obj.getWorldInertia();
    const SbMatrix inverse = obj.getWorldInverseInertia();
    const float diagonal[3] = {4, 2, 6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(world[i][i], diagonal[i], 1e-5);
        EXPECT_NEAR(inverse[i][i], 1 / diagonal[i], 1e-6);
    }
    expectVec(obj.getAngularMomentum(), SbVec3f(4, 2, 6), 1e-4f);
}

class RecordingLight : public ObjectLight
{
public:
    void setPosition(SbVec3f p) override { position = p; ++calls; }
    void setDirection(SbVec3f d) override { direction = d; ++calls; }
    SbVec3f position{-1, -1, -1};
    SbVec3f direction{-1, -1, -1};
    int calls = 0;
};

TEST(Integrate, LightsShowThePoseFromBeforeTheStep)
{
    RecordingLight light;
    SceneGraphObject obj;
    obj.addLight(&light);
    obj.setPosition(1, 1, 1);
    obj.setVelocity(1, 0, 0);
    obj.integrate(0, 1);
    expectVec(light.position, SbVec3f(1, 1, 1));
    expectVec(light.direction, SbVec3f(0, 0, 1));

    RecordingLight still;
    SceneGraphObject fixed;
    fixed.setStatic(true);
    fixed.addLight(&still);
    fixed.integrate(0, 1);
    EXPECT_EQ(still.calls, 0);
}

}  // namespace
