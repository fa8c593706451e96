// The manager's object list, references and step order.
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "nodeplacement.h"

#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/sensors/SoNodeSensor.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The log of the test now running, null outside SetUp and TearDown. The objects share it, so one
// vector holds the order of events across several bodies, and it outlives them, which lets a test
// read what a destructor wrote.
std::vector<std::string>* journal = nullptr;

// Records its integrations and its destruction in the journal.
class LoggingObject : public SceneGraphObject
{
public:
    explicit LoggingObject(std::string n) : name(std::move(n)) {}
    ~LoggingObject() override
    {
        if (journal) journal->push_back("delete " + name);
    }
    void integrate(double time, double dt) override
    {
        // The suffix records whether the object had a manager at the moment of the call, before
        // the base class integrates. Only this shows a test that an integration came ahead of
        // ownership.
        if (journal) journal->push_back("integrate " + name + (getManager() ? "" : " (unmanaged)"));
        SceneGraphObject::integrate(time, dt);
    }
    std::string name;
};

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { journal = &log; }
    // Deletes the bodies while the journal is still set, then clears it so that nothing later
    // writes through a pointer to a log that goes away with the fixture.
    void TearDown() override
    {
        manager.deleteAllObjects();
        journal = nullptr;
    }
    // The manager owns the new object. The returned pointer is for looking at it and dangles once
    // the manager has deleted the object.
    LoggingObject* add(const std::string& name)
    {
        auto* obj = new LoggingObject(name);
        manager.addObject(obj);
        return obj;
    }
    std::vector<std::string> log;
    SGOManager manager;
};

TEST_F(ManagerTest, AddIntegratesOnceBeforeTakingOwnership)
{
    LoggingObject* a = add("A");
    EXPECT_EQ(log, std::vector<std::string>{"integrate A (unmanaged)"});
    EXPECT_EQ(a->getManager(), &manager);
    manager.addObject(a);  // a second add changes nothing
    EXPECT_EQ(manager.getObjectCount(), 1);
    EXPECT_EQ(manager.getRoot()->getNumChildren(), 1);
}

TEST_F(ManagerTest, AddingMovesAnObjectFromAnotherManager)
{
    SGOManager other;
    auto* obj = new LoggingObject("A");
    other.addObject(obj);
    // The second add has to undo the first: the object leaves the other manager's list and scene
    // root, so a single owner is left to delete it.
    manager.addObject(obj);
    EXPECT_EQ(other.getObjectCount(), 0);
    EXPECT_EQ(other.getRoot()->getNumChildren(), 0);
    EXPECT_EQ(manager.getObject(0), obj);
}

TEST_F(ManagerTest, RemoveHandsTheObjectBack)
{
    add("A");
    LoggingObject* b = add("B");
    add("C");
    // Ownership returns to the caller with the pointer, so TearDown will not delete B and the test
    // must. C moves from index 2 to 1.
    EXPECT_EQ(manager.removeObject(b), b);
    EXPECT_EQ(b->getManager(), nullptr);
    EXPECT_EQ(manager.getObjectCount(), 2);
    EXPECT_EQ(manager.getRoot()->findChild(b->getGraph()), -1);
    EXPECT_EQ(static_cast<LoggingObject*>(manager.getObject(1))->name, "C");
    delete b;  // never added again: its destructor touches no manager
    EXPECT_EQ(manager.getObjectCount(), 2);
}

TEST_F(ManagerTest, RemoveAtShiftsLaterObjectsDown)
{
    add("A");
    add("B");
    add("C");
    delete manager.removeObjectAt(0);
    EXPECT_EQ(static_cast<LoggingObject*>(manager.getObject(0))->name, "B");
    EXPECT_EQ(static_cast<LoggingObject*>(manager.getObject(1))->name, "C");
}

TEST_F(ManagerTest, DestroyingAManagedObjectTakesItOut)
{
    LoggingObject* a = add("A");
    // Deletes past the manager. The object has to leave both the list and the root by itself, or
    // TearDown would reach a dead pointer.
    delete a;
    EXPECT_EQ(manager.getObjectCount(), 0);
    EXPECT_EQ(manager.getRoot()->getNumChildren(), 0);
}

TEST_F(ManagerTest, DeleteAllGoesFromLastToFirst)
{
    add("A");
    add("B");
    add("C");
    // Drops the integration entries that the adds wrote, leaving deletions alone to compare.
    log.clear();
    manager.deleteAllObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"delete C", "delete B", "delete A"}));
    manager.deleteAllObjects();  // empty: nothing happens
}

TEST_F(ManagerTest, AManagerDestroyedWithObjectsListedDestroysThem)
{
    {
        // The inner block ends this manager's life before the log is compared, while the journal
        // still points at it.
        SGOManager scoped;
        scoped.addObject(new LoggingObject("X"));
        scoped.addObject(new LoggingObject("Y"));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"delete Y", "delete X"}));
}

TEST_F(ManagerTest, PreconditionsAreChecked)
{
    LoggingObject* a = add("A");
    SceneGraphObject stranger;
    // Each death statement runs in a child process, so this process still lists A alone for the
    // next check. With one object, 1 is the first index past the end and -1 the first below the
    // start.
    EXPECT_DEATH(manager.removeObject(&stranger), "Object not present.");
    EXPECT_DEATH(manager.removeObjectAt(1), "Index out of bounds.");
    EXPECT_DEATH(manager.deleteObjectAt(-1), "Index out of bounds.");
    EXPECT_DEATH(manager.deleteObject(&stranger), "Object not present.");
    (void)a;
}

TEST_F(ManagerTest, StepIntegratesEachObjectInListOrder)
{
    add("A");
    add("B");
    add("C");
    manager.setGravity(0, -10, 0);
    manager.setDamping(0.5f);
    log.clear();
    manager.step(1000, 0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"integrate A", "integrate B", "integrate C"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.getObject(i)->getForce(), SbVec3f(0, -10, 0));
        EXPECT_FLOAT_EQ(manager.getObject(i)->getDamping(), 0.5f);
        // From rest, -10 * 0.1 gives -1: gravity acts as an acceleration and is not divided by the
        // default mass of 10. The damping of 0.5 takes nothing off in this first step.
        EXPECT_NEAR(manager.getObject(i)->getVelocity()[1], -1, 1e-6);
    }
}

// Inside a step the bodies leave their transform nodes alone; when it ends, every node holds
// its body's placement, and the scene above has been told once.
TEST_F(ManagerTest, TransformNodesHoldThePlacementsWhenAStepEnds)
{
    LoggingObject* falling = add("falling");
    LoggingObject* resting = add("resting");
    resting->setStatic(true);
    LoggingObject* spinning = add("spinning");
    spinning->setAngularVelocity(0, 3, 0);
    manager.setGravity(0, -10, 0);
    int rootTold = 0;
    SoNodeSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); }, &rootTold);
    // Priority 0 fires the sensor at once on every notification. A delayed sensor would merge
    // several into one call, and the count of 1 below would prove nothing.
    sensor.setPriority(0);
    sensor.attach(manager.getRoot());
    for (int k = 0; k < 3; ++k) {
        // Someone else writes into the resting body's node between steps: the step puts it back.
        if (k == 1) resting->getTransform()->matrix.setValue(SbMatrix::identity());
        // Reset after the overwrite above, because that write notifies the root too and is not
        // part of the step.
        rootTold = 0;
        manager.step(1000 + 0.1 * k, 0.1);
        EXPECT_EQ(rootTold, 1) << k;
        for (const SceneGraphObject* o : {falling, resting, spinning}) EXPECT_TRUE(nodeHoldsPlacement(*o)) << k;
    }
    // Row 3 of the matrix holds the translation, so [3][1] is the height.
    EXPECT_LT(falling->getTransform()->matrix.getValue()[3][1], 0);
    sensor.detach();
}

TEST_F(ManagerTest, RegionIdsOfBodiesAreResetEveryStep)
{
    LoggingObject* region = add("R");
    region->setRegion(true);
    region->setId(7);
    region->addRegionId(8);
    LoggingObject* body = add("B");
    body->setPosition(50, 0, 0);  // outside the region: it collects nothing this step
    body->setId(3);
    body->addRegionId(7);
    // A zero time step keeps the body at x = 50, outside the region, while the lists are still
    // reset.
    manager.step(0, 0);
    ASSERT_EQ(body->regionIdCount(), 1);
    // A reset list is not empty: it holds the single entry -1, and the 7 added above is gone.
    EXPECT_EQ(body->regionId(0), -1);
    EXPECT_EQ(region->regionIdCount(), 2);  // regions keep their lists
}

TEST_F(ManagerTest, References)
{
    LoggingObject* fighter = add("F");
    LoggingObject* cameraBody = add("C");
    manager.setFighter(fighter);
    manager.setCameraBody(cameraBody);
    // Naming the fighter and the camera body selects neither; control stays null until one of the
    // control calls is made.
    EXPECT_EQ(manager.getControlled(), nullptr);
    manager.controlCameraBody();
    EXPECT_EQ(manager.getControlled(), cameraBody);
    EXPECT_TRUE(manager.isCameraControlled());
    manager.controlFighter();
    EXPECT_EQ(manager.getControlled(), fighter);
    EXPECT_FALSE(manager.isCameraControlled());
    EXPECT_FALSE(manager.isFighterDestroyed());
}

}  // namespace
