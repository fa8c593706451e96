// The contacts the manager keeps for the collision view: only while asked, with their point,
// normal and crossing triangles, for one step, and without changing the step.
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include "collision_fixtures.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using fixtures::makeBody;
using fixtures::makeBoxMesh;

const SbVec3f LO(-1, -1, -1), HI(1, 1, 1);

// Two unit-half-edge cubes, overlapping by half an edge along x and closing in on each other;
// `kindB` and `contactTest` set the second one's kind and both contact tests.
struct Scene
{
    SoPerspectiveCamera* camera = new SoPerspectiveCamera;
    SGOManager manager;
    Scene(int kindB = KIND_BODY, int contactTest = 1)
    {
        camera->ref();
        manager.setCamera(camera);
        for (int i = 0; i < 2; ++i) {
            SceneGraphObject* body = makeBody(makeBoxMesh(LO, HI), LO, HI);
            body->setKind(i == 0 ? KIND_BODY : kindB);
            body->setContactTest(contactTest);
            body->setBoundsTest(contactTest == 2 ? 1 : 2);
            body->setPosition(i == 0 ? SbVec3f(0, 0, 0) : SbVec3f(1.5f, 0.2f, 0));
            body->setVelocity(i == 0 ? SbVec3f(1, 0, 0) : SbVec3f(-1, 0, 0));
            manager.addObject(body);
        }
    }
    ~Scene()
    {
        manager.deleteAllObjects();
        camera->unref();
    }
    // One step; what it wrote on stdout.
    std::string step()
    {
        testing::internal::CaptureStdout();
        manager.step(1000, 0.01);
        return testing::internal::GetCapturedStdout();
    }
};

TEST(AnsweredContacts, KeptOnlyWhileAskedAndTheStepIsTheSame)
{
    Scene plain, viewed;
    viewed.manager.keepAnsweredContacts(true);
    const std::string said = plain.step();
    EXPECT_EQ(viewed.step(), said);
    ASSERT_NE(said.find("Konec tresk"), std::string::npos) << said;
    EXPECT_TRUE(plain.manager.getAnsweredContacts().empty());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(viewed.manager.getObject(i)->getVelocity(), plain.manager.getObject(i)->getVelocity());
        EXPECT_EQ(viewed.manager.getObject(i)->getPosition(), plain.manager.getObject(i)->getPosition());
    }

    // The first body's pass finds the second; the second's finds the first, already parting.
    const auto& kept = viewed.manager.getAnsweredContacts();
    ASSERT_FALSE(kept.empty());
    const CollisionRecord& contact = kept.front();
    EXPECT_EQ(contact.contactType, 1);
    EXPECT_FALSE(contact.triangles[0].empty());
    EXPECT_FALSE(contact.triangles[1].empty());
    EXPECT_EQ(contact.triangles[0].size() % 3, 0u);
    // Where the cubes overlap; the normal a unit vector from the first towards the second.
    EXPECT_GT(contact.point[0], 0.4f);
    EXPECT_LT(contact.point[0], 1.1f);
    EXPECT_NEAR(contact.normal.length(), 1, 1e-5);
    EXPECT_GT(contact.first == 0 ? contact.normal[0] : -contact.normal[0], 0.5f);

    // A step that answers nothing leaves nothing; asking no more forgets at once.
    viewed.manager.getObject(1)->setPosition(10, 0, 0);
    viewed.step();
    EXPECT_TRUE(viewed.manager.getAnsweredContacts().empty());
    Scene again;
    again.manager.keepAnsweredContacts(true);
    again.step();
    ASSERT_FALSE(again.manager.getAnsweredContacts().empty());
    again.manager.keepAnsweredContacts(false);
    EXPECT_TRUE(again.manager.getAnsweredContacts().empty());
}

TEST(AnsweredContacts, BallContactsGetAPointAndNormalOnTheLineOfCentres)
{
    // At rest, so that the centres stay where the contact was found.
    Scene balls(KIND_BODY, 2);
    for (int i = 0; i < 2; ++i) balls.manager.getObject(i)->setVelocity(0, 0, 0);
    balls.manager.keepAnsweredContacts(true);
    balls.step();
    const auto& kept = balls.manager.getAnsweredContacts();
    ASSERT_FALSE(kept.empty());
    const CollisionRecord& contact = kept.front();
    EXPECT_EQ(contact.contactType, 2);
    const SbVec3f a = balls.manager.getObject(contact.first)->getPosition();
    const SbVec3f b = balls.manager.getObject(contact.second)->getPosition();
    // Equal radii: half way between the centres, the normal from the first to the second.
    EXPECT_NEAR((contact.point - (a + b) / 2).length(), 0, 1e-5);
    SbVec3f along = b - a;
    along.normalize();
    EXPECT_NEAR((contact.normal - along).length(), 0, 1e-5);
}

TEST(AnsweredContacts, AMissilesContactIsKeptBeforeItDetonates)
{
    Scene shot(KIND_MISSILE);
    shot.manager.keepAnsweredContacts(true);
    const std::string said = shot.step();
    ASSERT_NE(said.find(" detonated!"), std::string::npos) << said;
    EXPECT_EQ(shot.manager.getObjectCount(), 0);  // both destroyed
    const auto& kept = shot.manager.getAnsweredContacts();
    ASSERT_EQ(kept.size(), 1u);
    const CollisionRecord& contact = kept.front();
    EXPECT_FALSE(contact.triangles[0].empty());
    EXPECT_FALSE(contact.triangles[1].empty());
    EXPECT_EQ(contact.normal, SbVec3f(0, 0, 0));  // no impulse, no normal
    SbVec3f mean(0, 0, 0);
    for (const SbVec3f& p : contact.points) mean += p;
    mean /= static_cast<float>(contact.points.size());
    EXPECT_EQ(contact.point, mean);
}

}  // namespace
