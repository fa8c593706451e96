// The fighter and its missiles as the game creates them from the shipped meshes: the fighter
// flies nose first with its top up, a missile leaves the craft it is fired from without touching
// it and flies point first.
#include "tests/meshgen/gamedata.h"

#include "apps/gauntlet/game.h"
#include "engine/sgomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

const float EPS = 1e-5f;

class Craft : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gamedata::useDataDirectories(); }
    void SetUp() override
    {
        fighter = gauntlet::createFighter(manager, nullptr);
        fighterMesh = gamedata::readSurface(gamedata::dataPath("meshes/Bomber.wrl"));
        missileMesh = gamedata::readSurface(gamedata::dataPath("meshes/Missile.wrl"));
        ASSERT_FALSE(fighterMesh.points.empty());
        ASSERT_FALSE(missileMesh.points.empty());
    }
    SceneGraphObject* fire()
    {
        std::ostringstream launchLines;
        return gauntlet::launchMissile(manager, *fighter, launchLines);
    }

    SGOManager manager;
    SceneGraphObject* fighter = nullptr;  // owned by the manager
    gamedata::Surface fighterMesh, missileMesh;
};

TEST_F(Craft, FighterFliesNoseFirstWithItsTopUp)
{
    const SbVec3f dir = fighter->dirVec(), up = fighter->upVec();
    EXPECT_NEAR(dir[0], 0, EPS);
    EXPECT_NEAR(dir[1], 0, EPS);
    EXPECT_NEAR(dir[2], -1, EPS);
    EXPECT_NEAR(up[0], 0, EPS);
    EXPECT_NEAR(up[1], 1, EPS);
    EXPECT_NEAR(up[2], 0, EPS);

    // In the world, as the player sees it: the foremost point is the nose, on the craft's
    // centre line and farther ahead than the tail is behind; the fin reaches higher than the
    // belly hangs; the wings span sideways (along the left vector).
    const SbVec3f left = fighter->leftVec();
    const SbVec3f centre = fighter->getPosition();
    float ahead = -1e30f, behind = -1e30f, top = -1e30f, belly = -1e30f, span = 0, height = 0;
    SbVec3f nose(0, 0, 0);
    for (const SbVec3f& p : fighterMesh.points) {
        const SbVec3f w = gamedata::worldPoint(*fighter, p) - centre;
        if (w.dot(dir) > ahead) {
            ahead = w.dot(dir);
            nose = w;
        }
        behind = std::max(behind, -w.dot(dir));
        top = std::max(top, w.dot(up));
        belly = std::max(belly, -w.dot(up));
        span = std::max(span, std::fabs(w.dot(left)));
        height = std::max(height, std::fabs(w.dot(up)));
    }
    EXPECT_LT(std::fabs(nose.dot(left)), 0.02f * ahead) << "the nose is off the centre line";
    EXPECT_GT(ahead, behind);
    EXPECT_GT(top, 2 * belly);
    EXPECT_GT(span, height);
}

TEST_F(Craft, MissileFiredAtRestNeverTouchesTheFighter)
{
    SceneGraphObject* missile = fire();
    ASSERT_TRUE(missile);
    EXPECT_FALSE(gamedata::touching(*fighter, *missile)) << "at launch";
    // Half a unit below the fighter's centre it would be inside the hull, which the check sees.
    const SbVec3f start = missile->getPosition();
    missile->setPosition(fighter->getPosition() - 0.5f * fighter->upVec());
    missile->updateTransform();
    EXPECT_TRUE(gamedata::touching(*fighter, *missile));
    // Along its flight, with the fighter still: well past the nose, in steps of half a unit.
    const SbVec3f velocity = missile->getVelocity();
    for (float t = 0; t < 0.5f; t += 0.01f) {
        missile->setPosition(start + t * velocity);
        missile->updateTransform();
        EXPECT_FALSE(gamedata::touching(*fighter, *missile)) << "after " << t << " s";
    }
}

TEST_F(Craft, MissileFiredFromTheCameraBodyLeavesItUntouched)
{
    // The player can steer the camera body instead and fire from it the same way; the missile
    // must get away to reach anything.
    SceneGraphObject* cameraBody = gauntlet::createCameraBody(manager);
    std::ostringstream launchLines;
    SceneGraphObject* missile = gauntlet::launchMissile(manager, *cameraBody, launchLines);
    ASSERT_TRUE(missile);
    const SbVec3f start = missile->getPosition();
    for (float t = 0; t < 0.2f; t += 0.01f) {
        missile->setPosition(start + t * missile->getVelocity());
        missile->updateTransform();
        EXPECT_FALSE(gamedata::touching(*cameraBody, *missile)) << "after " << t << " s";
    }
}

TEST_F(Craft, MissileFliesPointFirst)
{
    // The missile mesh's tip lies on its axis along local -z...
    SbVec3f tip(0, 0, 1e30f);
    float length = 0;
    for (const SbVec3f& p : missileMesh.points) {
        if (p[2] < tip[2]) tip = p;
        length = std::max(length, std::fabs(p[2]));
    }
    EXPECT_LT(SbVec3f(tip[0], tip[1], 0).length(), 1e-3f * length);
    EXPECT_GT(-tip[2], 0.8f * length) << "the tip is not the far end";

    // ...and the game turns local -z into the direction of flight.
    SceneGraphObject* missile = fire();
    ASSERT_TRUE(missile);
    SbVec3f flight = missile->getVelocity();
    flight.normalize();
    SbVec3f forward;
    missile->getOrientation().multVec(SbVec3f(0, 0, -1), forward);
    EXPECT_NEAR(forward.dot(flight), 1, EPS);
    const SbVec3f worldTip = gamedata::worldPoint(*missile, tip);
    for (const SbVec3f& p : missileMesh.points)
        EXPECT_LE((gamedata::worldPoint(*missile, p) - worldTip).dot(flight), 1e-4f);
}

}  // namespace
