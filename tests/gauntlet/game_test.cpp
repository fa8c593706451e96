// The game scene: fighter, camera body, start-up order, missiles and the fire latch.
#include "apps/gauntlet/game.h"
#include "apps/gauntlet/steering.h"
#include "apps/gauntlet/view.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "fixtures.h"
#include "shell/app.h"
#include "shell/followcamera.h"
#include "shell/objectlight.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <Inventor/nodes/SoPointLight.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

void expectVec(SbVec3f actual, SbVec3f expected, float tolerance = 1e-5f)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

class GameScene : public ::testing::Test
{
protected:
    void SetUp() override { app::nextObjectId = 0; }
    void TearDown() override { manager.deleteAllObjects(); }

    fixture::MeshDirectory meshes;
    SGOManager manager;
};

TEST_F(GameScene, FighterFacesDownTheTunnelAndCarriesTheLight)
{
    ObjectPointLight light;
    SoSeparator* lit = new SoSeparator;  // holds the light node, as the scene root does
    lit->ref();
    light.attach(lit);
    SceneGraphObject* f = gauntlet::createFighter(manager, &light);
    EXPECT_EQ(manager.getFighter(), f);
    EXPECT_EQ(manager.getObjectCount(), 1);
    EXPECT_EQ(f->getKind(), KIND_FIGHTER);
    EXPECT_EQ(f->getBoundsTest(), 1);
    EXPECT_EQ(f->getContactTest(), 1);
    EXPECT_EQ(f->regionId(0), 0);
    EXPECT_FLOAT_EQ(f->getScale()[0], 0.03f);
    EXPECT_FLOAT_EQ(f->getMass(), 100);
    EXPECT_NE(f->getDisplayShape(), nullptr);
    EXPECT_EQ(f->getCollisionShape(), f->getDisplayShape());
    // The annotation, read after the scale, replaces the radius of 20: 300·√3 mesh units.
    EXPECT_NEAR(f->getRadius(), 0.03f * 300 * std::sqrt(3.0f), 1e-3);
    // A quarter turn about y, then one about z: the control frame looks along −z, up is +y.
    expectVec(f->dirVec(), SbVec3f(0, 0, -1));
    expectVec(f->upVec(), SbVec3f(0, 1, 0));
    expectVec(f->leftVec(), SbVec3f(-1, 0, 0));
    // The light follows: the next step hands it the fighter's position.
    f->setPosition(1, 2, 3);
    f->integrate(0, 0.01);
    EXPECT_EQ(light.getLight()->location.getValue(), SbVec3f(1, 2, 3));
    lit->unref();
}

TEST_F(GameScene, CameraBodyIsNeverDrawn)
{
    SceneGraphObject* c = gauntlet::createCameraBody(manager);
    EXPECT_EQ(manager.getCameraBody(), c);
    EXPECT_EQ(c->getKind(), KIND_CAMERA);
    EXPECT_EQ(c->getBoundsTest(), 1);
    EXPECT_EQ(c->getContactTest(), 2);
    EXPECT_FLOAT_EQ(c->getMass(), 100);
    EXPECT_EQ(c->getDisplayShape(), nullptr);
    EXPECT_NE(c->getCollisionShape(), nullptr);
    EXPECT_EQ(c->getPosition(), SbVec3f(0, 10, 20));
    expectVec(c->dirVec(), SbVec3f(0, 0, -1));
    expectVec(c->upVec(), SbVec3f(0, 1, 0));
}

TEST_F(GameScene, StartUpOrderAndControl)
{
    char name[] = "/tmp/voidrun-tunnel-XXXXXX";
    const int fd = mkstemp(name);
    ::close(fd);
    std::ofstream(name) << "S [0 0 0] [0 1 0] 0 Rock.wrl [0 0 -0.5] [0 1 0] 0 END END\n"
                           "I [0 0 -1] [0 1 0] 0 END END\n";
    gauntlet::view.distanceSetting = 4;
    gauntlet::view.heightSetting = -8;
    gauntlet::buildGame(manager, nullptr, name);
    std::remove(name);
    // Tunnel in file order, then the fighter, then the camera body; identifiers from 0.
    ASSERT_EQ(manager.getObjectCount(), 5);
    const int kinds[] = {KIND_SCENERY, KIND_SCENERY, KIND_SCENERY, KIND_FIGHTER, KIND_CAMERA};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(manager.getObject(i)->getKind(), kinds[i]) << i;
        EXPECT_EQ(manager.getObject(i)->regionId(0), i) << i;
    }
    EXPECT_EQ(app::nextObjectId, 5);
    EXPECT_EQ(manager.getControlled(), manager.getObject(3));
    EXPECT_FALSE(manager.isCameraControlled());
    EXPECT_EQ(gauntlet::view.distanceSetting, 16);
    EXPECT_EQ(gauntlet::view.heightSetting, 1);
}

TEST_F(GameScene, MissileLeavesBelowTheCraftFasterAlongItsNose)
{
    for (int kind : {KIND_FIGHTER, KIND_CAMERA}) {
        SCOPED_TRACE(kind);
        SceneGraphObject* craft =
            kind == KIND_FIGHTER ? gauntlet::createFighter(manager, nullptr)
                                 : gauntlet::createCameraBody(manager);
        craft->setPosition(5, 6, 7);
        craft->rotate(SbVec3f(1, 1, 0), 0.3f);
        craft->setVelocity(1, -2, 3);
        app::nextObjectId = 41;
        std::ostringstream out;
        SceneGraphObject* m = gauntlet::launchMissile(manager, *craft, out);
        // The printed number is one more than the missile's own identifier.
        EXPECT_EQ(out.str(), "Start missile\nID: 42\n");
        EXPECT_EQ(m->regionId(0), 41);
        EXPECT_EQ(manager.getObject(manager.getObjectCount() - 1), m);
        EXPECT_EQ(m->getKind(), KIND_MISSILE);
        EXPECT_EQ(m->getBoundsTest(), 1);
        EXPECT_FLOAT_EQ(m->getMass(), 10);
        EXPECT_FLOAT_EQ(m->getScale()[0], 0.02f);
        EXPECT_NE(m->getDisplayShape(), nullptr);
        expectVec(m->getPosition(), SbVec3f(5, 6, 7) - 2 * craft->upVec());
        expectVec(m->getVelocity(), SbVec3f(1, -2, 3) + 50 * craft->dirVec());
        if (kind == KIND_FIGHTER) {
            // The fighter's orientation, then a quarter turn about the fighter's left.
            SbRotation expected = craft->getOrientation();
            expected *= SbRotation(craft->leftVec(), 1.5707964f);
            EXPECT_TRUE(m->getOrientation().equals(expected, 1e-6f));
        }
        manager.deleteAllObjects();
    }
}

TEST_F(GameScene, MissileAttitudeFollowsTheHeadingWhicheverCraftFires)
{
    // A camera body and a fighter with the same heading launch missiles of the same attitude;
    // the camera body's own orientation taken as a fighter's would stand its missile across
    // its path, up into the camera body.
    SceneGraphObject* fighter = gauntlet::createFighter(manager, nullptr);
    SceneGraphObject* camera = gauntlet::createCameraBody(manager);
    for (float angle : {0.0f, 0.8f, 2.5f}) {
        fighter->rotate(SbVec3f(1, 2, 3), angle);
        camera->setOrientation(fighter->getControlOrientation());
        std::ostringstream out;
        const SceneGraphObject* fromFighter = gauntlet::launchMissile(manager, *fighter, out);
        const SceneGraphObject* fromCamera = gauntlet::launchMissile(manager, *camera, out);
        EXPECT_TRUE(fromCamera->getOrientation().equals(fromFighter->getOrientation(), 1e-5f));
        // The missile's long axis lies along the flight, not across it.
        SbVec3f along;
        fromCamera->getOrientation().multVec(SbVec3f(0, 0, 1), along);
        EXPECT_NEAR(std::fabs(along.dot(camera->dirVec())), 1, 1e-5);
    }
}

TEST_F(GameScene, OneMissilePerPressSharedByFAndTheButton)
{
    gauntlet::createFighter(manager, nullptr);
    manager.controlFighter();
    std::ostringstream out;
    int latch = 0;
    // Held for ten frames (F, then the button too, then the button alone): one missile.
    int fired = 0;
    for (int frame = 0; frame < 10; ++frame)
        fired += gauntlet::fireOnRequest(true, latch, manager, out) != nullptr;
    EXPECT_EQ(fired, 1);
    // Released for one frame, then held again: a second one.
    EXPECT_EQ(gauntlet::fireOnRequest(false, latch, manager, out), nullptr);
    EXPECT_NE(gauntlet::fireOnRequest(true, latch, manager, out), nullptr);
    EXPECT_EQ(manager.getObjectCount(), 3);
    EXPECT_EQ(out.str(), "Start missile\nID: 2\nStart missile\nID: 3\n");
}

TEST_F(GameScene, NoControlledCraftFiresNothing)
{
    // As after a missile has destroyed the fighter while it was being steered.
    std::ostringstream out;
    int latch = 0;
    EXPECT_EQ(gauntlet::fireOnRequest(true, latch, manager, out), nullptr);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(manager.getObjectCount(), 0);
    EXPECT_EQ(app::nextObjectId, 0);
    EXPECT_EQ(latch, 1);  // the press is used up: holding on fires nothing later
}

// The camera that would stand behind a wall of the tunnel comes forward to just in front of it;
// where no wall is in the way it keeps its distance.
TEST_F(GameScene, CameraStaysInFrontOfTheTunnelsWalls)
{
    app::manager = &manager;
    FollowCamera camera;
    app::camera = &camera;
    auto* piece = new SceneGraphObject;
    piece->setRegion(true);
    piece->setStatic(true);
    piece->setScale(0.1f, 0.1f, 0.1f);  // half edge 25
    ASSERT_TRUE(piece->loadMesh("CubeS.wrl", COLLISION_SHAPE, true));
    manager.addObject(piece);
    SceneGraphObject* fighter = gauntlet::createFighter(manager, nullptr);
    manager.controlFighter();
    camera.setDistance(16);
    camera.setHeight(0);
    for (float fromWall : {5.0f, 20.0f}) {
        SCOPED_TRACE(fromWall);
        // The fighter `fromWall` units in front of the wall behind it.
        fighter->setPosition(fighter->dirVec() * -(25 - fromWall));
        gauntlet::updateCamera();
        const float behind = (camera.getCamera()->position.getValue() - fighter->getPosition()).length();
        EXPECT_NEAR(behind, std::min(16.0f, fromWall - 1), 1e-3f);
    }
    app::camera = nullptr;
    app::manager = nullptr;
}

TEST_F(GameScene, OverlayTellsModeSteeringAndSpeed)
{
    app::manager = &manager;
    std::vector<std::string> lines;
    gauntlet::overlayLines(lines);
    EXPECT_EQ(lines.back(), "no craft under control");

    gauntlet::createFighter(manager, nullptr)->setVelocity(3, 4, 0);
    gauntlet::createCameraBody(manager);
    manager.controlFighter();
    gauntlet::steering = gauntlet::SteeringState();
    gauntlet::view = gauntlet::ViewState();
    lines.clear();
    gauntlet::overlayLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"mode 2 (autopilot)", "steering by keys", "fighter speed 5.0"}));

    gauntlet::steering.mode1 = true;
    gauntlet::steering.mode2 = false;
    gauntlet::steering.mouseSteering = true;
    gauntlet::view.viewFlag = true;
    manager.controlCameraBody();
    lines.clear();
    gauntlet::overlayLines(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"mode 1 (no autopilot)", "steering by mouse", "camera body speed 0.0"}));
    gauntlet::steering = gauntlet::SteeringState();
    gauntlet::view = gauntlet::ViewState();
    app::manager = nullptr;
}

}  // namespace
