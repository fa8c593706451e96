// Missile detonation on small scenes: roles, pushes, deletions, references, sprites, console.
#include "engine/animatedsprite.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "nodeplacement.h"

#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class MissileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera->ref();
        manager.setCamera(camera);
    }
    void TearDown() override
    {
        manager.deleteAllObjects();
        camera->unref();
    }
    SceneGraphObject* add(int kind, SbVec3f position, float radius, bool fixed = false)
    {
        auto* obj = new SceneGraphObject;
        obj->setKind(kind);
        obj->setPosition(position);
        obj->setRadius(radius);
        obj->setStatic(fixed);
        manager.addObject(obj);
        return obj;
    }
    // Detonates the contact between the objects at `first` and `second`.
    std::string detonate(int first, int second, int contactType = 2, bool oneStatic = false)
    {
        CollisionRecord record;
        record.found = true;
        record.contactType = contactType;
        record.first = first;
        record.second = second;
        if (contactType == 1) record.points = {SbVec3f(1, 1, 1), SbVec3f(2, 2, 2), SbVec3f(1, 1, 1)};
        manager.collisions.assign(1, record);
        CaptureStdout();
        manager.ExpMiss(0, 1000, 0.02, oneStatic);
        manager.collisions.clear();
        return GetCapturedStdout();
    }
    // Half the edge of sprite `index`.
    float spriteHalfSize(int index) { return manager.getSprite(index)->getCorners()->point[3][0]; }

    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    SGOManager manager;
};

TEST_F(MissileTest, AgainstSceneryTheMissileExplodesAlone)
{
    SceneGraphObject* piece = add(KIND_SCENERY, SbVec3f(0, 0, 0), 30, true);
    add(KIND_MISSILE, SbVec3f(5, 0, 0), 0.5f);
    const std::string out = detonate(1, 0, 2, true);
    EXPECT_EQ(out, "Missile: Jen strela  detonated!\n");
    ASSERT_EQ(manager.getObjectCount(), 1);
    EXPECT_EQ(manager.getObject(0), piece);
    EXPECT_EQ(piece->getVelocity(), SbVec3f(0, 0, 0));
    ASSERT_EQ(manager.getSpriteCount(), 1);
    EXPECT_FLOAT_EQ(spriteHalfSize(0), 1.5f);  // 6 × 0.5, halved
    EXPECT_EQ(manager.getSprite(0)->getPosition(), SbVec3f(5, 0, 0));
    EXPECT_NE(manager.getRoot()->findChild(manager.getSprite(0)->getGraph()), -1);
}

TEST_F(MissileTest, TheCameraBodyIsPushedAlongTheLine)
{
    SceneGraphObject* cameraBody = add(KIND_CAMERA, SbVec3f(0, 3, 4), 1);
    cameraBody->setVelocity(1, 0, 0);
    add(KIND_MISSILE, SbVec3f(0, 0, 0), 2);
    detonate(0, 1);
    ASSERT_EQ(manager.getObjectCount(), 1);
    const SbVec3f v = cameraBody->getVelocity();  // (1, 0, 0) + 2 · (0, 0.6, 0.8)
    EXPECT_NEAR(v[0], 1, 1e-6);
    EXPECT_NEAR(v[1], 1.2, 1e-6);
    EXPECT_NEAR(v[2], 1.6, 1e-6);
}

TEST_F(MissileTest, AMissileAtTheSamePlaceCannotPush)
{
    SceneGraphObject* cameraBody = add(KIND_CAMERA, SbVec3f(1, 1, 1), 1);
    add(KIND_MISSILE, SbVec3f(1, 1, 1), 2);
    EXPECT_EQ(detonate(0, 1), "Missile: Jen strela Nelze normalizovat ExpMiss\n detonated!\n");
    EXPECT_EQ(cameraBody->getVelocity(), SbVec3f(0, 0, 0));
}

TEST_F(MissileTest, HittingTheFighterDestroysBothAndEndsTheGame)
{
    SceneGraphObject* fighter = add(KIND_FIGHTER, SbVec3f(0, 0, 0), 4);
    SceneGraphObject* cameraBody = add(KIND_CAMERA, SbVec3f(0, 10, 20), 1);
    add(KIND_MISSILE, SbVec3f(2, 0, 0), 1);
    manager.setFighter(fighter);
    manager.setCameraBody(cameraBody);
    manager.controlFighter();
    EXPECT_EQ(detonate(2, 0), "Missile: Oba  detonated!\n");
    EXPECT_TRUE(manager.isFighterDestroyed());
    EXPECT_EQ(manager.getObjectCount(), 1);
    EXPECT_EQ(manager.getFighter(), nullptr);
    EXPECT_EQ(manager.getControlled(), nullptr);
    // Ball contact: half the centre distance beyond the missile; size 3 × the fighter's radius.
    EXPECT_FLOAT_EQ(spriteHalfSize(0), 6);
    EXPECT_EQ(manager.getSprite(0)->getPosition(), SbVec3f(3, 0, 0));
}

TEST_F(MissileTest, WithTheCameraBodyControlledItStaysControlled)
{
    SceneGraphObject* fighter = add(KIND_FIGHTER, SbVec3f(0, 0, 0), 4);
    SceneGraphObject* cameraBody = add(KIND_CAMERA, SbVec3f(0, 10, 20), 1);
    add(KIND_MISSILE, SbVec3f(2, 0, 0), 1);
    manager.setFighter(fighter);
    manager.setCameraBody(cameraBody);
    manager.controlCameraBody();
    detonate(0, 2);
    EXPECT_TRUE(manager.isFighterDestroyed());
    EXPECT_EQ(manager.getControlled(), cameraBody);
}

TEST_F(MissileTest, ASecondFighterTakesOver)
{
    SceneGraphObject* body = add(KIND_BODY, SbVec3f(0, 0, 0), 1);
    SceneGraphObject* spare = add(KIND_FIGHTER, SbVec3f(50, 0, 0), 4);
    add(KIND_MISSILE, SbVec3f(1, 0, 0), 1);
    manager.setFighter(spare);
    manager.controlFighter();
    detonate(2, 0);
    EXPECT_FALSE(manager.isFighterDestroyed());  // the body hit was not the fighter
    EXPECT_EQ(manager.getFighter(), spare);
    EXPECT_EQ(manager.getControlled(), spare);
    (void)body;
}

TEST_F(MissileTest, TwoMissilesDestroyEachOther)
{
    add(KIND_MISSILE, SbVec3f(0, 0, 0), 0.5f);
    add(KIND_MISSILE, SbVec3f(1, 0, 0), 2);
    detonate(0, 1);
    EXPECT_EQ(manager.getObjectCount(), 0);
    // The missile at `second` is the missile; the one at `first` the other object.
    EXPECT_FLOAT_EQ(spriteHalfSize(0), 0.75f);
}

TEST_F(MissileTest, MeshContactExplodesAtTheContactPoint)
{
    add(KIND_BODY, SbVec3f(0, 0, 0), 1);
    add(KIND_MISSILE, SbVec3f(3, 3, 3), 1);
    const std::string out = detonate(1, 0, 1);
    EXPECT_EQ(out.rfind("Missile: Oba work 3\n", 0), 0u) << out;
    EXPECT_NE(out.find(" detonated!\n"), std::string::npos);
    EXPECT_EQ(manager.getObjectCount(), 0);
}

TEST_F(MissileTest, SpritesAreReusedOnceFinished)
{
    for (int i = 0; i < 4; ++i) add(KIND_SCENERY, SbVec3f(0, 0, 100.0f * i), 30, true);
    auto fire = [&](float z) {
        const int index = manager.getObjectCount();
        add(KIND_MISSILE, SbVec3f(0, 0, z), 1);
        detonate(index, 0, 2, true);
    };
    fire(0);
    fire(100);  // the first still plays: a second sprite
    ASSERT_EQ(manager.getSpriteCount(), 2);
    EXPECT_TRUE(manager.getSprite(0)->isActive());
    // Play both out: 16 frames at 10 per second, one frame change per step at most.
    for (double t = 1000.2; t < 1004; t += 0.2) manager.step(t, 0.2);
    EXPECT_FALSE(manager.getSprite(0)->isActive());
    EXPECT_FALSE(manager.getSprite(1)->isActive());
    EXPECT_EQ(manager.getRoot()->findChild(manager.getSprite(0)->getGraph()), -1);
    fire(200);
    EXPECT_EQ(manager.getSpriteCount(), 2);
    EXPECT_TRUE(manager.getSprite(0)->isActive());
    EXPECT_FALSE(manager.getSprite(1)->isActive());
    EXPECT_NE(manager.getRoot()->findChild(manager.getSprite(0)->getGraph()), -1);
}

// A missile launched beside its craft is not tested against it until the two have once been
// apart; then it detonates on it as on anything else. A launcher that goes first leaves nothing
// behind that a later step could read.
TEST_F(MissileTest, NotOnItsLauncherUntilTheyHaveBeenApart)
{
    auto ball = [&](int kind, SbVec3f position) {
        SceneGraphObject* obj = add(kind, position, 1.5f);  // balls beyond the boxes
        obj->setBoundsTest(1);
        obj->setContactTest(2);
        obj->setBounds(-1, -1, -1, 1, 1, 1);
        return obj;
    };
    SceneGraphObject* craft = ball(KIND_FIGHTER, SbVec3f(0, 0, 0));
    manager.setFighter(craft);
    SceneGraphObject* missile = ball(KIND_MISSILE, SbVec3f(0, -1.5f, 0));
    manager.ignoreUntilApart(missile, craft);
    CaptureStdout();
    manager.step(1000, 0.02);
    EXPECT_EQ(GetCapturedStdout(), "") << "the missile met its launcher as it left";
    missile->setPosition(SbVec3f(0, -2.5f, 0));  // the boxes apart, the balls still meeting
    manager.step(1000.02, 0.02);
    missile->setPosition(SbVec3f(0, -1.5f, 0));
    CaptureStdout();
    manager.step(1000.04, 0.02);
    EXPECT_EQ(GetCapturedStdout(), "");
    missile->setPosition(SbVec3f(0, -3.5f, 0));  // apart
    manager.step(1000.06, 0.02);
    missile->setPosition(SbVec3f(0, -1.5f, 0));
    CaptureStdout();
    manager.step(1000.08, 0.02);
    EXPECT_NE(GetCapturedStdout().find("Missile: Oba "), std::string::npos);
    EXPECT_TRUE(manager.isFighterDestroyed());

    // A pair whose launcher is deleted first.
    SceneGraphObject* second = ball(KIND_BODY, SbVec3f(10, 0, 0));
    SceneGraphObject* shot = ball(KIND_MISSILE, SbVec3f(10, -1.5f, 0));
    manager.ignoreUntilApart(shot, second);
    manager.deleteObject(second);
    CaptureStdout();
    manager.step(1000.1, 0.02);
    GetCapturedStdout();
    EXPECT_EQ(manager.indexOf(shot), manager.getObjectCount() - 1);
}

// A detonation in a step takes objects out of the list while the bodies moved before it still
// wait for their transform nodes: those are written all the same.
TEST_F(MissileTest, BodiesMovedBeforeADetonationInTheStepHoldTheirPlacements)
{
    auto ball = [&](int kind, SbVec3f position) {
        SceneGraphObject* obj = add(kind, position, 1.5f);
        obj->setBoundsTest(1);
        obj->setContactTest(2);
        return obj;
    };
    SceneGraphObject* before = ball(KIND_BODY, SbVec3f(-20, 0, 0));
    before->setVelocity(1, 2, 3);
    ball(KIND_MISSILE, SbVec3f(10, -1.5f, 0))->setVelocity(0, 1, 0);  // moved, then taken out
    ball(KIND_BODY, SbVec3f(10, 0, 0));
    SceneGraphObject* after = ball(KIND_BODY, SbVec3f(20, 0, 0));  // shifted down: moves next step
    CaptureStdout();
    manager.step(1000, 0.1);
    EXPECT_NE(GetCapturedStdout().find(" detonated!"), std::string::npos);
    ASSERT_EQ(manager.getObjectCount(), 2);
    EXPECT_NE(before->getPosition(), SbVec3f(-20, 0, 0));
    for (const SceneGraphObject* o : {before, after}) EXPECT_TRUE(nodeHoldsPlacement(*o));
}

}  // namespace
