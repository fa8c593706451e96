// What a user sees over long runs of the whole step: a dropped body keeps its energy and its
// height, nothing passes through a surface however large the step, and damped bodies come to
// rest and stay quiet until something moves them.
#include "collision_fixtures.h"
#include "meshfixture.h"
#include "engine/scenegraphobject.h"
#include "engine/objectlight.h"
#include "engine/sgomanager.h"
#include "nodeplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// Collects the collision reports of the steps taken while it lives.
class QuietConsole
{
public:
    QuietConsole() : saved(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(saved); }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;
    std::string take()
    {
        std::string text = sink.str();
        sink.str("");
        return text;
    }

private:
    std::ostringstream sink;
    std::streambuf* saved;
};

// A fixed slab between `lo` and `hi`.
SceneGraphObject* staticSlab(SGOManager& m, SbVec3f lo, SbVec3f hi)
{
    SceneGraphObject* slab = fixtures::makeBody(fixtures::makeBoxMesh(lo, hi), lo, hi);
    slab->setStatic(true);
    m.addObject(slab);
    return slab;
}

// The annotated cube of edge 2 with the given mass, pose and velocity.
SceneGraphObject* cube(SGOManager& m, float mass, SbVec3f position, SbVec3f velocity)
{
    SceneGraphObject* c = fixtures::loadCube();
    c->setMass(mass);
    c->setPosition(position);
    c->setVelocity(velocity);
    m.addObject(c);
    return c;
}

struct StepCase
{
    const char* name;
    double dt;
};

const StepCase STEPS[] = {{"at_60Hz", 1.0 / 60}, {"at_20Hz", 0.05}, {"at_10Hz", 0.1}};

// --- a body dropped on a static floor -----------------------------------------------------------

class Drop : public ::testing::TestWithParam<StepCase>
{
};

// A ball dropped onto a fixed ball straight below it is answered as two balls: without
// damping it comes back up to the height it fell from, bounce after bounce.
TEST_P(Drop, ABallBouncesBackToItsHeight)
{
    const double dt = GetParam().dt;
    SGOManager m;
    const SbVec3f unit(1, 1, 1);
    SceneGraphObject* ground = fixtures::makeBody(fixtures::makeBoxMesh(-unit, unit), -5 * unit, 5 * unit);
    SceneGraphObject* ball = fixtures::makeBody(fixtures::makeBoxMesh(-unit, unit), -unit, unit);
    for (SceneGraphObject* b : {ground, ball}) {
        b->setBoundsTest(1);
        b->setContactTest(2);
    }
    ground->setRadius(5);
    ground->setStatic(true);
    ball->setRadius(1);
    ball->setMass(1);
    ball->setPosition(0, 10, 0);
    m.addObject(ground);
    m.addObject(ball);
    m.setGravity(0, -10, 0);
    QuietConsole console;

    std::vector<float> apexes;
    float last = 10, beforeLast = 10;
    double time = 0;
    while (apexes.size() < 20 && time < 200) {
        m.step(time, dt);
        time += dt;
        const float y = ball->getPosition()[1];
        if (last > beforeLast && last >= y) apexes.push_back(last);
        beforeLast = last;
        last = y;
        ASSERT_GT(y, 5.0f) << "the ball went into the ground at " << time << " s";
    }
    ASSERT_EQ(apexes.size(), 20u);
    // An apex is seen at a step, at most one step's fall below the true one.
    const float sampling = static_cast<float>(0.5 * 10 * dt * dt);
    for (size_t k = 0; k < apexes.size(); ++k)
        EXPECT_NEAR(apexes[k], 10.0f, 0.001f + sampling) << "apex " << k + 1;
    m.deleteAllObjects();
}

// A cube dropped on a floor, flat or turned: the single contact point of each pass sets it
// turning, so its bounces differ, but its energy stays and it never rises above its start.
TEST_P(Drop, ACubeKeepsItsEnergyAndRisesNoHigher)
{
    const double dt = GetParam().dt;
    for (const float turn : {0.0f, 0.4f}) {
        SGOManager m;
        staticSlab(m, SbVec3f(-50, -1, -50), SbVec3f(50, 0, 50));
        SceneGraphObject* body = cube(m, 2, SbVec3f(0, 8, 0), SbVec3f(0.5f, 0, 0));
        if (turn != 0) body->setOrientation(SbVec3f(1, 0, 1), turn);
        m.setGravity(0, -10, 0);
        QuietConsole console;
        const double startEnergy = m.mechanicalEnergy();
        for (double time = 0; time < 60; time += dt) {
            m.step(time, dt);
            const float y = body->getPosition()[1];
            ASSERT_GT(y, 0.0f) << "turn " << turn << ": into the floor at " << time << " s";
            ASSERT_LT(y, 8.01f) << "turn " << turn << ": above its start at " << time << " s";
        }
        EXPECT_GT(m.getCollisionCount(), 10) << "turn " << turn;
        EXPECT_NEAR(m.mechanicalEnergy(), startEnergy, 2e-3 * std::fabs(startEnergy)) << "turn " << turn;
        m.deleteAllObjects();
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, Drop, ::testing::ValuesIn(STEPS), fixtures::caseName<StepCase>);

// --- passing through ---------------------------------------------------------------------------

struct FastCase
{
    const char* name;
    double dt;
    float speed;
};

class ThinPlate : public ::testing::TestWithParam<FastCase>
{
};

// A plate a tenth of a unit thick, and a cube that would cross it many times over in one step:
// it bounces off the plate and stays on its own side.
TEST_P(ThinPlate, AFastBodyBouncesOffIt)
{
    const FastCase c = GetParam();
    SGOManager m;
    staticSlab(m, SbVec3f(-10, -10, -0.05f), SbVec3f(10, 10, 0.05f));
    SceneGraphObject* body = cube(m, 10, SbVec3f(0, 0.3f, -5), SbVec3f(0, 0, c.speed));
    QuietConsole console;
    const double startEnergy = m.mechanicalEnergy();
    for (int k = 0; k < 20; ++k) {
        m.step(k * c.dt, c.dt);
        ASSERT_LT(body->getPosition()[2], 0.0f) << "the cube passed the plate at step " << k;
    }
    const std::string said = console.take();  // answered as a mesh contact, or as two balls
    EXPECT_TRUE(said.find("Tresk") != std::string::npos || said.find("Colision BALL") != std::string::npos);
    EXPECT_LT(body->getVelocity()[2], 0.0f);
    EXPECT_NEAR(m.mechanicalEnergy(), startEnergy, 1e-3 * startEnergy);  // an elastic bounce
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(Speeds, ThinPlate,
                         ::testing::Values(FastCase{"u50_at_60Hz", 1.0 / 60, 50},
                                           FastCase{"u250_at_60Hz", 1.0 / 60, 250},
                                           FastCase{"u50_at_10Hz", 0.1, 50},
                                           FastCase{"u250_at_10Hz", 0.1, 250},
                                           FastCase{"u1000_at_10Hz", 0.1, 1000}),
                         fixtures::caseName<FastCase>);

class Squeeze : public ::testing::TestWithParam<StepCase>
{
};

// A heavy block drives a light one against a thin fixed wall: the light one rattles between
// them ever faster, and never through the wall.
TEST_P(Squeeze, ALightBodyStaysOnItsSideOfTheWall)
{
    const double dt = GetParam().dt;
    SGOManager m;
    staticSlab(m, SbVec3f(-10, -10, 6), SbVec3f(10, 10, 6.1f));
    SceneGraphObject* light = cube(m, 1, SbVec3f(0.2f, 0, 3), SbVec3f(0, 0, 0));
    SceneGraphObject* heavy = cube(m, 1000, SbVec3f(0, 0, -1), SbVec3f(0, 0, 20));
    QuietConsole console;
    const double startEnergy = m.mechanicalEnergy();
    for (double time = 0; time < 60; time += dt) {
        m.step(time, dt);
        console.take();
        ASSERT_LT(light->getPosition()[2], 6.0f) << "the light cube passed the wall at " << time << " s";
        ASSERT_LT(heavy->getPosition()[2], 6.0f) << "the heavy cube passed the wall at " << time << " s";
    }
    EXPECT_GT(m.getCollisionCount(), 2);
    EXPECT_NEAR(m.mechanicalEnergy(), startEnergy, 0.01 * startEnergy);
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(Steps, Squeeze, ::testing::ValuesIn(STEPS), fixtures::caseName<StepCase>);

// A light body spinning fast in a closed box, turning more than a radian a step: each contact
// is answered at the orientation its step is redone from, so that the energy neither walks away
// nor runs up until the body leaves through a wall.
TEST(FastSpin, AnUnevenBodyInABoxKeepsItsEnergy)
{
    fixture::TempFile file(fixture::cubeShape() + fixture::worldInfo("IT&BB", fixture::standardRows()));
    for (const double dt : {1.0 / 60, 0.1}) {
        SGOManager m;
        const SbVec3f half(10, 10, 10);
        SceneGraphObject* box = fixtures::makeBody(fixtures::makeBoxMesh(-half, half, true), -half, half);
        box->setStatic(true);
        m.addObject(box);
        auto* body = new SceneGraphObject;
        body->setMass(1);
        ASSERT_TRUE(body->loadMesh(file.name(), DISPLAY_SHAPE | COLLISION_SHAPE, true));
        body->setVelocity(7, 3, -5);
        body->setAngularVelocity(8, 5, 11);
        m.addObject(body);
        QuietConsole console;
        const double startEnergy = m.mechanicalEnergy();
        for (double time = 0; time < 600; time += dt) {
            m.step(time, dt);
            console.take();
            const SbVec3f p = body->getPosition();
            ASSERT_TRUE(std::fabs(p[0]) < 10 && std::fabs(p[1]) < 10 && std::fabs(p[2]) < 10)
                << "left the box at " << time << " s, step " << dt;
        }
        EXPECT_GT(m.getCollisionCount(), 100);
        std::cerr << "step " << dt << ": energy " << startEnergy << " at the start, "
                  << m.mechanicalEnergy() << " after ten minutes, " << m.getCollisionCount()
                  << " impulses\n";
        EXPECT_NEAR(m.mechanicalEnergy(), startEnergy, 0.05 * startEnergy) << "step " << dt;
        m.deleteAllObjects();
    }
}

// --- rest --------------------------------------------------------------------------------------

// Damped bodies on a floor come to rest and fall asleep: they stop moving and stop reporting.
TEST(Rest, DampedBodiesOnAFloorFallAsleepAndStayQuiet)
{
    for (const StepCase& c : STEPS) {
        SGOManager m;
        staticSlab(m, SbVec3f(-20, -1, -20), SbVec3f(20, 0, 20));
        SceneGraphObject* a = cube(m, 1, SbVec3f(-3, 4, 0), SbVec3f(1, 0, 0));
        SceneGraphObject* b = cube(m, 5, SbVec3f(3, 6, 0), SbVec3f(-1, 0, 0.5f));
        b->setOrientation(SbVec3f(1, 1, 0), 0.3f);
        m.setGravity(0, -10, 0);
        m.setDamping(0.5f);
        QuietConsole console;
        double time = 0;
        for (; time < 30; time += c.dt) m.step(time, c.dt);
        EXPECT_TRUE(m.isAsleep(1) && m.isAsleep(2)) << c.name;
        const SbVec3f pa = a->getPosition(), pb = b->getPosition();
        const int count = m.getCollisionCount();
        console.take();
        for (; time < 40; time += c.dt) m.step(time, c.dt);
        EXPECT_EQ(a->getPosition(), pa) << c.name;
        EXPECT_EQ(b->getPosition(), pb) << c.name;
        EXPECT_EQ(m.getCollisionCount(), count) << c.name;
        EXPECT_EQ(console.take(), "") << c.name;
        // Resting on the floor, not in it: the cubes' lowest points are near its top.
        for (const SceneGraphObject* body : {a, b}) {
            float box[6];
            body->getWorldBounds(false, box);
            EXPECT_GT(box[1], -0.2f) << c.name;
            EXPECT_LT(box[1], 0.2f + 2 * (1 - std::cos(0.3f))) << c.name;
        }
        m.deleteAllObjects();
    }
}

// A body at rest wakes when it is hit, when it is given a velocity, or when gravity changes.
TEST(Rest, AsleepBodiesWake)
{
    const double dt = 1.0 / 60;
    struct Wake
    {
        const char* name;
        void (*act)(SGOManager&, SceneGraphObject* resting, SceneGraphObject* bullet);
    };
    const Wake ways[] = {
        {"hit", [](SGOManager&, SceneGraphObject*, SceneGraphObject* bullet) {
             bullet->setVelocity(-20, 0, 0);
         }},
        {"pushed", [](SGOManager&, SceneGraphObject* resting, SceneGraphObject*) {
             resting->setVelocity(0, 0, 3);
         }},
        {"gravity", [](SGOManager& m, SceneGraphObject*, SceneGraphObject*) { m.setGravity(0, 5, 0); }},
    };
    for (const Wake& way : ways) {
        SGOManager m;
        staticSlab(m, SbVec3f(-20, -1, -20), SbVec3f(20, 0, 20));
        SceneGraphObject* resting = cube(m, 1, SbVec3f(0, 1.5f, 0), SbVec3f(0, 0, 0));
        SceneGraphObject* bullet = cube(m, 1, SbVec3f(10, 15, 0), SbVec3f(0, 0, 0));
        m.setGravity(0, -10, 0);
        m.setDamping(1);
        QuietConsole console;
        double time = 0;
        for (; time < 20; time += dt) m.step(time, dt);
        ASSERT_TRUE(m.isAsleep(1) && m.isAsleep(2)) << way.name;
        // The bullet is lifted to fly level into the resting cube.
        bullet->setPosition(10, 1.5f, 0);
        way.act(m, resting, bullet);
        const SbVec3f before = resting->getPosition();
        for (; time < 22; time += dt) m.step(time, dt);
        EXPECT_GT((resting->getPosition() - before).length(), 0.5f) << way.name;
        m.deleteAllObjects();
    }
}

// Bodies wake by islands: a body that meets an asleep one wakes the bodies that touched it
// while they came to rest, not those lying elsewhere; a velocity given to one wakes its island
// alike. (Without gravity, so that nothing slides off.)
TEST(Rest, AsleepBodiesWakeByIslands)
{
    const double dt = 1.0 / 60;
    for (bool hit : {true, false}) {
        SGOManager m;
        SceneGraphObject* first = cube(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
        cube(m, 1, SbVec3f(1.98f, 0, 0), SbVec3f(0, 0, 0));   // in touch with the first
        cube(m, 1, SbVec3f(20, 0, 0), SbVec3f(0, 0, 0));      // alone, far away
        SceneGraphObject* bullet = cube(m, 1, SbVec3f(-20, 0, 20), SbVec3f(0, 0, 0));
        m.setDamping(1);
        QuietConsole console;
        double time = 0;
        for (; time < 5; time += dt) m.step(time, dt);
        for (int k = 0; k < 4; ++k) ASSERT_TRUE(m.isAsleep(k)) << k;
        if (hit) {
            bullet->setPosition(-10, 0, 0);  // flies into the first cube
            bullet->setVelocity(30, 0, 0);
            for (int k = 0; k < 40 && m.isAsleep(0); ++k, time += dt) m.step(time, dt);
        } else {
            first->setVelocity(0, 0, 3);
            m.step(time, dt);
        }
        const char* how = hit ? "hit" : "pushed";
        EXPECT_FALSE(m.isAsleep(0) || m.isAsleep(1)) << how << ": the pair wakes whole";
        EXPECT_TRUE(m.isAsleep(2)) << how << ": the cube far away sleeps on";
        EXPECT_EQ(m.isAsleep(3), !hit) << how;
        m.deleteAllObjects();
    }
}

// Without damping nothing sleeps: an elastic bounce goes on for ever.
TEST(Rest, UndampedBodiesNeverSleep)
{
    SGOManager m;
    staticSlab(m, SbVec3f(-20, -1, -20), SbVec3f(20, 0, 20));
    cube(m, 1, SbVec3f(0, 1.001f, 0), SbVec3f(0, 0, 0));
    m.setGravity(0, -10, 0);
    QuietConsole console;
    for (double time = 0; time < 10; time += 0.1) {
        m.step(time, 0.1);
        ASSERT_FALSE(m.isAsleep(1));
    }
    m.deleteAllObjects();
}

// Two cubes dropped turned, at several tilts, heights and sideways speeds, come to rest on a
// floor and fall asleep: neither rocks on an edge nor hops for ever.
TEST(Rest, CubesDroppedTurnedComeToRest)
{
    for (const StepCase& c : STEPS)
        for (int tilt = 0; tilt < 12; ++tilt)
            for (int drop = 0; drop < 3; ++drop) {
                SGOManager m;
                staticSlab(m, SbVec3f(-100, -1, -100), SbVec3f(100, 0, 100))->setRadius(150);
                SceneGraphObject* a = cube(m, 1, SbVec3f(0, 2.0f + drop * 0.7f, 0), SbVec3f(0.3f * drop, 0, 0));
                a->setOrientation(SbVec3f(1, 0.2f * tilt, 0.1f), 0.05f * (tilt + 1));
                SceneGraphObject* b = cube(m, 3, SbVec3f(0.5f, 5.0f + drop, 0.3f), SbVec3f(0, 0, 0));
                b->setOrientation(SbVec3f(0.3f, 1, 1), 0.07f * (tilt + 1));
                m.setGravity(0, -10, 0);
                m.setDamping(0.5f);
                QuietConsole console;
                for (double time = 0; time < 40; time += c.dt) m.step(time, c.dt);
                EXPECT_TRUE(m.isAsleep(1) && m.isAsleep(2)) << c.name << " tilt " << tilt << " drop " << drop;
                m.deleteAllObjects();
            }
}

// A cube dropped turned and spinning on a floor comes to rest, damped strongly or mildly: a pair
// of triangles lying in one plane once made its contact point a corner at the top of the cube,
// and the cube was lifted out of the floor by a quarter of its height; and a bounce of a patch
// whose points came in at different speeds gave back more than it took, so that a cube rocking
// onto its edges kept hopping.
TEST(Rest, ACubeDroppedSpinningComesToRest)
{
    const double dt = 1.0 / 60;
    for (const float damping : {0.3f, 0.5f})
        for (int tilt = 0; tilt < 20; ++tilt)
            for (int spin = 0; spin < 3; ++spin) {
                SGOManager m;
                staticSlab(m, SbVec3f(-100, -1, -100), SbVec3f(100, 0, 100))->setRadius(150);
                SceneGraphObject* c = cube(m, 1, SbVec3f(0, 2.5f, 0), SbVec3f(0.5f * spin, 0, 0));
                c->setOrientation(SbVec3f(1, 0.3f * tilt, 0.2f), 0.08f * (tilt + 1));
                c->setAngularVelocity(spin * 1.5f, 0, spin * 0.7f);
                m.setGravity(0, -10, 0);
                m.setDamping(damping);
                QuietConsole console;
                for (double time = 0; time < 40; time += dt) m.step(time, dt);
                EXPECT_TRUE(m.isAsleep(1)) << "damping " << damping << " tilt " << tilt << " spin " << spin;
                m.deleteAllObjects();
            }
}

// --- stacks ------------------------------------------------------------------------------------

// A cube lying turned on another (a face on a face, its corners over the lower one's edges) is
// pushed out straight along the faces' normal, not towards the side faces its corners cut.
TEST(Stack, ACubeLyingTurnedOnACubeIsPushedOutAlongTheFaces)
{
    for (const float turn : {0.1f, 0.3f, 0.6f})
        for (const float sunk : {0.02f, 0.08f}) {
            SGOManager m;
            cube(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
            SceneGraphObject* top = cube(m, 1, SbVec3f(0.1f, 2 - sunk, -0.05f), SbVec3f(0, 0, 0));
            top->setOrientation(SbVec3f(0, 1, 0), turn);
            m.setDamping(0.5f);
            m.keepAnsweredContacts(true);
            QuietConsole console;
            m.step(0, 1.0 / 60);
            ASSERT_EQ(m.getAnsweredContacts().size(), 1u) << "turn " << turn << " sunk " << sunk;
            const SbVec3f n = m.getAnsweredContacts()[0].normal;
            EXPECT_GT(std::fabs(n[1]), std::cos(0.01f)) << "turn " << turn << " sunk " << sunk << ": normal "
                                                        << n[0] << " " << n[1] << " " << n[2];
            m.deleteAllObjects();
        }
}

// Cubes stacked on a floor, a little off centre and turned, with friction and restitution
// below 1, stand and fall asleep: the stack neither walks apart nor topples.
TEST(Stack, StackedCubesStandAndFallAsleep)
{
    const double dt = 1.0 / 60;
    for (int height = 2; height <= 5; ++height)
        for (const bool heavierBelow : {false, true}) {
            SGOManager m;
            staticSlab(m, SbVec3f(-20, -1, -20), SbVec3f(20, 0, 20));
            std::vector<SceneGraphObject*> stack;
            for (int k = 0; k < height; ++k) {
                const SbVec3f at(0.08f * std::sin(1.3f * k), 1.0f + 2.0f * k, 0.07f * std::cos(2.1f * k));
                SceneGraphObject* b = cube(m, heavierBelow ? 1.0f + height - k : 1.0f, at, SbVec3f(0, 0, 0));
                b->setOrientation(SbVec3f(0, 1, 0), 0.3f * std::sin(0.7f * k));
                stack.push_back(b);
            }
            m.setGravity(0, -10, 0);
            m.setRestitution(0.3f);
            m.setFriction(0.5f);
            QuietConsole console;
            for (double time = 0; time < 20; time += dt) m.step(time, dt);
            const std::string name = std::to_string(height) + (heavierBelow ? " heavier below" : " alike");
            EXPECT_GT(stack.back()->getPosition()[1], 2.0f * height - 1.3f) << name << ": the stack fell";
            for (int k = 1; k <= height; ++k) EXPECT_TRUE(m.isAsleep(k)) << name << ", cube " << k;
            m.deleteAllObjects();
        }
}

// --- observables -------------------------------------------------------------------------------

// ½ m v² + ½ ω·Iω − m g·x over the moving bodies; static bodies and the camera body left out.
TEST(MechanicalEnergy, SumsTheMovingBodies)
{
    SGOManager m;
    staticSlab(m, SbVec3f(-1, -1, -1), SbVec3f(1, 1, 1))->setVelocity(5, 0, 0);
    SceneGraphObject* a = cube(m, 2, SbVec3f(0, 3, 0), SbVec3f(1, 2, 2));  // ½·2·9 = 9
    a->setAngularVelocity(0, 3, 0);  // ½·9·(2·2/3) = 6
    SceneGraphObject* camera = cube(m, 100, SbVec3f(0, 50, 0), SbVec3f(10, 0, 0));
    m.setCameraBody(camera);
    EXPECT_NEAR(m.mechanicalEnergy(), 15, 1e-4);
    m.setGravity(0, -10, 0);  // − 2·(−10)·3 = +60
    EXPECT_NEAR(m.mechanicalEnergy(), 75, 1e-4);
    m.deleteAllObjects();
}

}  // namespace

// --- restitution and friction against closed forms ---------------------------------------------

namespace {

SceneGraphObject* annotatedBody(SGOManager& m, const std::string& vrml, float mass, SbVec3f position)
{
    fixture::TempFile file(vrml);
    auto* body = new SceneGraphObject;
    body->setMass(mass);
    EXPECT_TRUE(body->loadMesh(file.name(), DISPLAY_SHAPE | COLLISION_SHAPE, true));
    body->setPosition(position);
    m.addObject(body);
    return body;
}

// A floor whose top is y = 0, far wider than anything on it.
void floorOf(SGOManager& m)
{
    SceneGraphObject* floor = staticSlab(m, SbVec3f(-100, -1, -100), SbVec3f(100, 0, 100));
    floor->setRadius(150);
}

}  // namespace

// A ball dropped on a floor rises to e² of the height it fell from, bounce after bounce.
TEST(Restitution, ABallRisesToTheSquareOfItsRestitutionEachBounce)
{
    const struct { double dt; float e; } cases[] = {{1.0 / 60, 0.5f}, {1.0 / 60, 0.8f}, {0.05, 0.5f}, {0.05, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + std::to_string(c.dt) + " e " + std::to_string(c.e));
        SGOManager m;
        floorOf(m);
        SceneGraphObject* ball = annotatedBody(m, fixture::annotatedSphere(32, 1), 1, SbVec3f(0, 11, 0));
        m.setGravity(0, -10, 0);
        m.setRestitution(c.e);
        QuietConsole console;
        std::vector<float> heights{10};  // of the ball's bottom
        float last = 11, beforeLast = 11;
        for (double time = 0; time < 20 && heights.size() < 4; time += c.dt) {
            m.step(time, c.dt);
            const float y = ball->getPosition()[1];
            if (last > beforeLast && last >= y) heights.push_back(last - 1);
            beforeLast = last;
            last = y;
        }
        ASSERT_EQ(heights.size(), 4u);
        for (size_t k = 1; k < heights.size(); ++k)
            EXPECT_NEAR(heights[k] / heights[k - 1], c.e * c.e, 0.03f * c.e * c.e) << "bounce " << k;
        m.deleteAllObjects();
    }
}

// A block sliding on a floor stops after v²/(2 μ g), lying flat: the friction under it acts
// over the whole face it rests on, and does not tip it over.
TEST(Friction, ASlidingBlockStopsWhereCoulombSays)
{
    for (const float mu : {0.2f, 0.5f, 1.0f}) {
        SCOPED_TRACE("friction " + std::to_string(mu));
        SGOManager m;
        floorOf(m);
        SceneGraphObject* block = annotatedBody(m, fixture::annotatedBox(1, 0.5f, 1), 1, SbVec3f(0, 0.5f, 0));
        const float v = 5, g = 10;
        block->setVelocity(v, 0, 0);
        m.setGravity(0, -g, 0);
        m.setRestitution(0.5f);
        m.setFriction(mu);
        QuietConsole console;
        float tilt = 0;
        for (double time = 0; time < 6; time += 1.0 / 60) {
            m.step(time, 1.0 / 60);
            SbVec3f axis;
            float angle = 0;
            block->getOrientation().getValue(axis, angle);
            tilt = std::max(tilt, std::min(angle, 2 * static_cast<float>(M_PI) - angle));
        }
        EXPECT_NEAR(block->getPosition()[0], v * v / (2 * mu * g), 0.05f * v * v / (2 * mu * g));
        EXPECT_LT(tilt, 0.05f);
        EXPECT_LT(std::fabs(block->getVelocity()[0]), 0.01f) << "still sliding";
        m.deleteAllObjects();
    }
}

// On a slope (gravity turned by θ) a ball with friction rolls: it turns as fast as it goes,
// ω r = v, and goes no further than a ball rolling without loss, (5/7) g sin θ t² / 2. (The
// cut ball sinks a little into the floor and rolls over the rim of what sank, which costs it a
// share of the distance: about 70 % at 60 steps a second.) Without friction it only slides.
TEST(Friction, ABallOnASlopeRolls)
{
    const float theta = 0.3f, g = 10, seconds = 3;
    for (const float mu : {0.0f, 0.5f}) {
        SGOManager m;
        floorOf(m);
        SceneGraphObject* ball = annotatedBody(m, fixture::annotatedSphere(32, 1), 1, SbVec3f(0, 1, 0));
        m.setGravity(g * std::sin(theta), -g * std::cos(theta), 0);
        m.setFriction(mu);
        if (mu > 0) m.setRestitution(0.5f);
        QuietConsole console;
        double time = 0;
        for (; time < seconds; time += 1.0 / 60) m.step(time, 1.0 / 60);
        const double rolling = 0.5 * 5.0 / 7 * g * std::sin(theta) * time * time;
        const float v = ball->getVelocity()[0], spin = ball->getAngularVelocity().length();
        if (mu == 0) {
            EXPECT_NEAR(ball->getPosition()[0], 0.5 * g * std::sin(theta) * time * time, 0.02 * rolling);
            EXPECT_LT(spin, 0.05f * v) << "turning as it slides";
        } else {
            EXPECT_NEAR(spin / v, 1, 0.2) << "sliding, not rolling";
            EXPECT_GT(ball->getPosition()[0], 0.6 * rolling);
            EXPECT_LT(ball->getPosition()[0], 1.02 * rolling);
        }
        m.deleteAllObjects();
    }
}

// --- a step on a thread of its own ---------------------------------------------------------------

// A light that notes where it was put and whether that happened on the thread that made it.
class NotingLight : public ObjectLight
{
public:
    void setPosition(SbVec3f p) override
    {
        position = p;
        elsewhere = elsewhere || std::this_thread::get_id() != owner;
    }
    void setDirection(SbVec3f d) override { direction = d; }
    std::thread::id owner = std::this_thread::get_id();
    SbVec3f position{0, 0, 0}, direction{0, 0, 0};
    bool elsewhere = false;
};

// A step begun aside and finished is the step: cubes falling onto a floor and onto each other,
// damped and with friction, end each step where the plain step leaves them, to the bit, with
// their transform nodes written; a carried light is handed its pose on the caller's thread
// only (its node belongs to the scene graph being drawn meanwhile), the same pose.
TEST(Aside, AStepOnAThreadOfItsOwnIsTheStep)
{
    NotingLight lights[2];
    SGOManager managers[2];
    std::vector<SceneGraphObject*> cubes[2];
    for (int side = 0; side < 2; ++side) {
        SGOManager& m = managers[side];
        staticSlab(m, SbVec3f(-20, -1, -20), SbVec3f(20, 0, 20));
        for (int k = 0; k < 6; ++k) {
            SceneGraphObject* c = cube(m, 1, SbVec3f(0.3f * (k % 2), 1.5f + 2.2f * k, 0.2f * (k % 3)), SbVec3f(0, 0, 0));
            c->setOrientation(SbVec3f(0.2f, 1, 0.1f * k), 0.3f * k);
            cubes[side].push_back(c);
        }
        cubes[side][3]->addLight(&lights[side]);
        m.setGravity(0, -10, 0);
        m.setDamping(0.3f);
        m.setFriction(0.5f);
        m.setRestitution(0.5f);
    }
    QuietConsole console;
    ASSERT_TRUE(managers[1].canStepAside());
    for (int k = 0; k < 240; ++k) {
        const double time = k / 60.0, dt = 1.0 / 60;
        managers[0].step(time, dt);
        managers[1].startStep(time, dt);
        EXPECT_TRUE(managers[1].stepsAside());
        managers[1].finishStep();
        for (size_t i = 0; i < cubes[0].size(); ++i) {
            const SbVec3f a = cubes[0][i]->getPosition(), b = cubes[1][i]->getPosition();
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << k << " cube " << i;
            ASSERT_TRUE(nodeHoldsPlacement(*cubes[1][i])) << "step " << k << " cube " << i;
        }
    }
    EXPECT_FALSE(managers[1].stepsAside());
    EXPECT_FALSE(lights[1].elsewhere);
    EXPECT_EQ(lights[1].position, lights[0].position);
    EXPECT_EQ(lights[1].direction, lights[0].direction);
    EXPECT_NE(lights[1].position, SbVec3f(0, 0, 0));
    for (SGOManager& m : managers) m.deleteAllObjects();
}
