// Collision response: ball contacts, the rigid impulse, the console report and the resolver.
#include "engine/consolenumber.h"
#include "engine/contactimpulse.h"
#include "engine/sgomanager.h"

#include "collision_fixtures.h"
#include "meshfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

void expectVector(const SbVec3f& actual, const SbVec3f& expected, float tolerance = 1e-5f)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

// A body without a mesh, placed so that its saved pose differs from its current one: it was at
// `from` and moved with `velocity` for 0.1 s.
SceneGraphObject* body(SGOManager& m, float mass, SbVec3f from, SbVec3f velocity)
{
    auto* obj = new SceneGraphObject;
    obj->setMass(mass);
    obj->setPosition(from);
    obj->setVelocity(velocity);
    m.addObject(obj);
    obj->integrate(0, 0.1);
    return obj;
}

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Compares one console line with its expected text: words must match exactly, numbers to a
// relative 1e-4 (the expected numbers come from closed forms). Blanks must match exactly too.
void expectLine(const std::string& actual, const std::string& expected)
{
    SCOPED_TRACE("line \"" + actual + "\", expected \"" + expected + "\"");
    auto split = [](const std::string& s) {
        std::vector<std::string> words;
        size_t start = 0;
        for (size_t i = 0; i <= s.size(); ++i)
            if (i == s.size() || s[i] == ' ') {
                words.push_back(s.substr(start, i - start));
                start = i + 1;
            }
        return words;
    };
    const std::vector<std::string> a = split(actual);
    const std::vector<std::string> e = split(expected);
    ASSERT_EQ(a.size(), e.size());
    for (size_t i = 0; i < e.size(); ++i) {
        char* endA = nullptr;
        char* endE = nullptr;
        const double x = std::strtod(a[i].c_str(), &endA);
        const double y = std::strtod(e[i].c_str(), &endE);
        if (!e[i].empty() && *endE == '\0') {
            ASSERT_TRUE(!a[i].empty() && *endA == '\0') << "a number in place of " << a[i];
            EXPECT_NEAR(x, y, 1e-4 * std::fmax(1.0, std::fabs(y)));
        } else {
            EXPECT_EQ(a[i], e[i]);
        }
    }
}

std::string number(double x)
{
    std::ostringstream out;
    out << x;
    return out.str();
}

// --- ball contacts ------------------------------------------------------------------------

struct BallCase
{
    const char* name;
    float massA, massB;
    SbVec3f velocityA, velocityB;   // A stands at the origin, B at (2, 0, 0)
    SbVec3f expectedA, expectedB;
};

void PrintTo(const BallCase& c, std::ostream* out) { *out << c.name; }

using CollBallTest = ::testing::TestWithParam<BallCase>;

TEST_P(CollBallTest, ExchangesNormalMomentumElasticallyAndRestoresBothPoses)
{
    const BallCase& c = GetParam();
    SGOManager m;
    SceneGraphObject* a = body(m, c.massA, SbVec3f(0, 0, 0) - 0.1f * c.velocityA, c.velocityA);
    SceneGraphObject* b = body(m, c.massB, SbVec3f(2, 0, 0) - 0.1f * c.velocityB, c.velocityB);
    const SbVec3f fromA = a->getPreviousPosition();
    const SbVec3f fromB = b->getPreviousPosition();

    testing::internal::CaptureStdout();
    m.CollBall(0, 1, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Colision BALL\n");
    expectVector(a->getVelocity(), c.expectedA);
    expectVector(b->getVelocity(), c.expectedB);
    expectVector(a->getPosition(), fromA);
    expectVector(b->getPosition(), fromB);

    // Elastic: momentum and kinetic energy stay.
    const SbVec3f p0 = c.massA * c.velocityA + c.massB * c.velocityB;
    const SbVec3f p1 = c.massA * a->getVelocity() + c.massB * b->getVelocity();
    expectVector(p1, p0, 1e-4f);
    const float e0 = c.massA * c.velocityA.sqrLength() + c.massB * c.velocityB.sqrLength();
    const float e1 = c.massA * a->getVelocity().sqrLength() + c.massB * b->getVelocity().sqrLength();
    EXPECT_NEAR(e1, e0, 1e-4f * e0);
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollBallTest,
    ::testing::Values(
        // Equal masses exchange their normal (x) velocities and keep the tangential ones.
        BallCase{"equal_masses_head_on", 5, 5, SbVec3f(3, 1, 0), SbVec3f(-1, 0, 2),
                 SbVec3f(-1, 1, 0), SbVec3f(3, 0, 2)},
        BallCase{"light_hits_heavy_at_rest", 1, 3, SbVec3f(4, 0, 1), SbVec3f(0, 0, 0),
                 SbVec3f(-2, 0, 1), SbVec3f(2, 0, 0)},
        BallCase{"heavy_hits_light", 3, 1, SbVec3f(4, 0, 0), SbVec3f(0, -1, 0), SbVec3f(2, 0, 0),
                 SbVec3f(6, -1, 0)}),
    fixtures::caseName<BallCase>);

TEST(CollBallStatic, ReversesTheNormalComponentAndKeepsTheSpeed)
{
    SGOManager m;
    SceneGraphObject* wall = body(m, 10, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
    wall->setStatic(true);
    SceneGraphObject* ball = body(m, 1, SbVec3f(-0.1f, 2.2f, -0.05f), SbVec3f(1, -2, 0.5f));
    const SbVec3f from = ball->getPreviousPosition();

    testing::internal::CaptureStdout();
    m.CollBall(0, 1, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Colision BALL\n");
    // The normal runs from the wall's centre to the ball's: only its y component turns.
    expectVector(ball->getVelocity(), SbVec3f(1, 2, 0.5f));
    expectVector(ball->getPosition(), from);
    m.deleteAllObjects();
}

TEST(CollBallStatic, ABodyAtRestStaysAtRestAndSaysSo)
{
    SGOManager m;
    SceneGraphObject* wall = body(m, 10, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
    wall->setStatic(true);
    SceneGraphObject* ball = body(m, 1, SbVec3f(0, 2, 0), SbVec3f(0, 0, 0));
    testing::internal::CaptureStdout();
    m.CollBall(0, 1, true);
    // A body at rest does not approach the wall: nothing to reflect.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Colision BALL\n");
    expectVector(ball->getVelocity(), SbVec3f(0, 0, 0));
    m.deleteAllObjects();
}

// --- the rigid impulse between meshes ---------------------------------------------------------

struct RigidCase
{
    const char* name;
    float massA, massB;
    SbVec3f axisA;
    float angleA;
    SbVec3f axisB;
    float angleB;
    SbVec3f positionB;  // A stands at the origin
    SbVec3f velocityA, velocityB, spinA, spinB;
};

void PrintTo(const RigidCase& c, std::ostream* out) { *out << c.name; }

using CollideRigid = ::testing::TestWithParam<RigidCase>;

double energy(const SceneGraphObject* obj)
{
    SbVec3f iw;
    obj->getWorldInertia().multMatrixVec(obj->getAngularVelocity(), iw);
    return 0.5 * obj->getMass() * obj->getVelocity().sqrLength() +
           0.5 * obj->getAngularVelocity().dot(iw);
}

// The motion of a body at one moment.
struct Motion
{
    explicit Motion(const SceneGraphObject* obj)
        : position(obj->getPosition()), velocity(obj->getVelocity()),
          spin(obj->getAngularVelocity())
    {
    }
    // Velocity of the material point at the world point p.
    SbVec3f at(const SbVec3f& p) const { return velocity + spin.cross(p - position); }
    SbVec3f position, velocity, spin;
};

// Two free annotated cubes that interpenetrate at a corner, answered through the real exact test.
TEST_P(CollideRigid, ConservesEnergyAndMomentumAndReversesTheNormalApproach)
{
    const RigidCase& c = GetParam();
    SGOManager m;
    SceneGraphObject* a = fixtures::loadCube();
    SceneGraphObject* b = fixtures::loadCube();
    a->setMass(c.massA);
    b->setMass(c.massB);
    a->setOrientation(c.axisA, c.angleA);
    b->setOrientation(c.axisB, c.angleB);
    b->setPosition(c.positionB);
    a->setVelocity(c.velocityA);
    b->setVelocity(c.velocityB);
    a->setAngularVelocity(c.spinA);
    b->setAngularVelocity(c.spinB);
    m.addObject(a);  // integrated with dt 0: world tensors and momenta follow the pose
    m.addObject(b);

    testing::internal::CaptureStdout();
    m.testIntersection(0, 1);
    ASSERT_EQ(m.collisions.size(), 1u) << "the cubes must touch";
    const double energyBefore = energy(a) + energy(b);
    const SbVec3f momentumBefore = c.massA * a->getVelocity() + c.massB * b->getVelocity();
    const Motion beforeA(a);
    const Motion beforeB(b);

    m.collideRigid(0, 0, 1, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.getCollisionCount(), 1);
    const SbVec3f P = m.collisions[0].point;
    const SbVec3f N = m.collisions[0].normal;
    ASSERT_NEAR(N.length(), 1, 1e-5);

    // Not a trivial answer: both bodies change velocity.
    EXPECT_GT((a->getVelocity() - beforeA.velocity).length(), 0.05f);
    EXPECT_GT((b->getVelocity() - beforeB.velocity).length(), 0.05f);

    const double energyAfter = energy(a) + energy(b);
    EXPECT_NEAR(energyAfter, energyBefore, 1e-4 * energyBefore);
    const SbVec3f momentumAfter = c.massA * a->getVelocity() + c.massB * b->getVelocity();
    EXPECT_NEAR((momentumAfter - momentumBefore).length(), 0, 1e-4 * momentumBefore.length());

    // Restitution 1: the normal part of the relative velocity at the contact point turns round.
    const float approach = (beforeA.at(P) - beforeB.at(P)).dot(N);
    const float separation = (Motion(a).at(P) - Motion(b).at(P)).dot(N);
    EXPECT_NEAR(separation, -approach, 1e-4f * std::fabs(approach));
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollideRigid,
    ::testing::Values(
        RigidCase{"corner_into_face", 3, 5, SbVec3f(1, 2, 3), 0.4f, SbVec3f(-2, 1, 0.5f), 0.7f,
                  SbVec3f(1.9f, 0.9f, 0.4f), SbVec3f(2, 0.3f, -0.1f), SbVec3f(-1.5f, 0.2f, 0.4f),
                  SbVec3f(0.5f, -1, 2), SbVec3f(-1, 0.3f, 0.8f)},
        RigidCase{"light_spinning_into_heavy", 50, 2, SbVec3f(0, 0, 1), 0.2f, SbVec3f(1, 1, 0),
                  0.5f, SbVec3f(0.4f, 2.1f, -0.3f), SbVec3f(0, 0, 0), SbVec3f(0.2f, -3, 0.1f),
                  SbVec3f(0, 0, 0), SbVec3f(4, -2, 1)}),
    fixtures::caseName<RigidCase>);

TEST(CollideRigidStatic, KeepsTheMovingBodysEnergyAndReversesItsApproach)
{
    SGOManager m;
    const SbVec3f lo(-10, -1, -10), hi(10, 0, 10);
    SceneGraphObject* floor = fixtures::makeBody(fixtures::makeBoxMesh(lo, hi), lo, hi);
    floor->setStatic(true);
    SceneGraphObject* cube = fixtures::loadCube();
    cube->setMass(4);
    cube->setOrientation(SbVec3f(1, 0, 1), 0.3f);
    // Sink the lowest corner 0.05 into the floor.
    float lowest = 0;
    for (int i = 0; i < 8; ++i) {
        SbVec3f corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
        cube->getOrientation().multVec(corner, corner);
        lowest = std::fmin(lowest, corner[1]);
    }
    cube->setPosition(0.2f, -lowest - 0.05f, -0.1f);
    cube->setVelocity(0.5f, -2, 0.3f);
    cube->setAngularVelocity(1, 0.5f, -0.7f);
    m.addObject(floor);
    m.addObject(cube);

    testing::internal::CaptureStdout();
    m.testIntersection(0, 1);
    ASSERT_EQ(m.collisions.size(), 1u);
    const double energyBefore = energy(cube);
    const Motion before(cube);
    m.collideRigid(0, 0, 1, true);
    testing::internal::GetCapturedStdout();

    const SbVec3f P = m.collisions[0].point;
    const SbVec3f N = m.collisions[0].normal;
    expectVector(N, SbVec3f(0, 1, 0));
    EXPECT_NEAR(energy(cube), energyBefore, 1e-4 * energyBefore);
    const float approach = before.at(P).dot(N);
    ASSERT_LT(approach, -0.5f) << "the corner moves into the floor";
    EXPECT_NEAR(Motion(cube).at(P).dot(N), -approach, 1e-4f * std::fabs(approach));
    expectVector(floor->getVelocity(), SbVec3f(0, 0, 0));
    EXPECT_EQ(m.getCollisionCount(), 1);
    m.deleteAllObjects();
}

// --- the report and the hand-made contacts behind it ----------------------------------------

// Corners of one triangle of `first` whose outward normal is +x, and of one whose normal is +y.
const std::vector<SbVec3f> FACING_X = {SbVec3f(1, 0, 0), SbVec3f(1, 1, 0), SbVec3f(1, 0, 1)};
const std::vector<SbVec3f> FACING_Y = {SbVec3f(0, 0, 0), SbVec3f(0, 0, 1), SbVec3f(1, 0, 0)};

// A mesh contact between objects 0 and 1 at the point p (found twice, so the merge keeps it).
// The normal comes from `first`'s triangle: `second` reports two triangles, more than `first`.
CollisionRecord contactAt(SbVec3f p, const std::vector<SbVec3f>& triangleOfFirst)
{
    CollisionRecord r;
    r.found = true;
    r.contactType = 1;
    r.first = 0;
    r.second = 1;
    r.points = {p, p};
    r.triangles[0] = triangleOfFirst;
    r.triangles[1] = {SbVec3f(5, 0, 0), SbVec3f(6, 0, 0), SbVec3f(5, 1, 0),
                      SbVec3f(5, 0, 3), SbVec3f(6, 0, 3), SbVec3f(5, 1, 3)};
    return r;
}

// A (mass 2) moving +x at 1 meets B (mass 1) moving -x at 1 on the plane x = 1, half a unit
// above the line of their centres. Both use the default tensor 100 per unit mass, so
// W = 1 / (100 m) and (W (r × N)) × r · N = W |r × N|^2 = W / 4. The impulse is
//   j = -2 (1 - (-1)) / (1/2 + 1/1 + 0.005/4 + 0.01/4) = -4 / 1.50375.
TEST(CollideRigidReport, WritesTheContactLineByLine)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 2, SbVec3f(-0.1f, 0, 0), SbVec3f(1, 0, 0));
    SceneGraphObject* b = body(m, 1, SbVec3f(2.1f, 0, 0), SbVec3f(-1, 0, 0));
    m.collisions = {contactAt(SbVec3f(1, 0.5f, 0), FACING_X)};

    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, false);
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());

    const double j = -4 / 1.50375;
    const double vA = 1 + j / 2;
    const double vB = -1 - j;
    const std::vector<std::string> expected = {
        "1 0 0",                    // A's velocity
        "-1 0 0",                   // B's velocity
        "work 2",                   // the merge: two points ...
        "ininv old 1",              // ... its markers, then B's speed before
        "v new " + number(vB),      // and after
        "Energie old 0.5",          // B's kinetic energy before
        "Tresk: 1",
        "2 0 0 ",                   // B's position, then restored
        "2.1 0 0 ",
        number(vA) + " 0 0",        // the velocities now in force
        number(vB) + " 0 0",
        "Konec tresk",
        ""};
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) expectLine(out[i], expected[i]);

    EXPECT_EQ(m.getCollisionCount(), 1);
    expectVector(a->getPosition(), SbVec3f(-0.1f, 0, 0));
    // Each is pushed off its centre line and turns by W (r × J): A, pushed back above its
    // centre, one way about z, and B the other.
    expectVector(a->getAngularVelocity(), SbVec3f(0, 0, -0.005f * 0.5f * j), 1e-6f);
    expectVector(b->getAngularVelocity(), SbVec3f(0, 0, 0.01f * 0.5f * j), 1e-6f);
    m.deleteAllObjects();
}

struct WarningCase
{
    const char* name;
    float massA;
    SbVec3f velocityA, velocityB;  // B has mass 1
    bool warned;
};

void PrintTo(const WarningCase& c, std::ostream* out) { *out << c.name; }

using EnergyWarning = ::testing::TestWithParam<WarningCase>;

TEST_P(EnergyWarning, DependsOnlyOnTheEnergyAfterTheImpulse)
{
    const WarningCase& c = GetParam();
    SGOManager m;
    body(m, c.massA, SbVec3f(0, 0, 0), c.velocityA);
    body(m, 1, SbVec3f(2, 0, 0), c.velocityB);
    m.collisions = {contactAt(SbVec3f(1, 0.5f, 0), FACING_X)};
    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.warned ? "\nTresk: 1, Prekrocena energie\n" : "\nTresk: 1\n"),
              std::string::npos)
        << out;
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnergyWarning,
    ::testing::Values(
        // B starts with 0.5 and leaves at about 200 units per second.
        WarningCase{"after_above", 100, SbVec3f(100, 0, 0), SbVec3f(-1, 0, 0), true},
        // B starts with 6050 and hands nearly all of it to an equal A at rest.
        WarningCase{"only_before_above", 1, SbVec3f(0, 0, 0), SbVec3f(-110, 0, 0), false}),
    fixtures::caseName<WarningCase>);

// The energy in the report takes the world inertia tensor: for a body with the tensor
// diag(1, 2, 3) per unit mass, turned a quarter about z and spinning about world x, the spin
// runs about its body y axis, so its rotational energy is 1/2 * 2 * 1^2 = 1.
TEST(CollideRigidReport, EnergyUsesTheWorldInertiaTensor)
{
    const fixture::TempFile file(fixture::cubeShape() +
                                 fixture::worldInfo("IT&BB",
                                                    "    1 0 0\n    0 2 0\n    0 0 3,\n"
                                                    "    -1 -1 -1,\n    1 1 1,\n    2,\n"));
    SGOManager m;
    SceneGraphObject* floor = body(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
    floor->setStatic(true);
    auto* spinner = new SceneGraphObject;
    ASSERT_TRUE(spinner->loadMesh(file.name(), COLLISION_SHAPE, true));
    spinner->setMass(1);
    spinner->setOrientation(SbVec3f(0, 0, 1), 1.5707964f);
    spinner->setPosition(0, 1, 0);
    spinner->setVelocity(0, -1, 0);
    spinner->setAngularVelocity(1, 0, 0);
    m.addObject(spinner);
    m.collisions = {contactAt(SbVec3f(0.5f, 0, 0.2f), FACING_Y)};

    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, true);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find("Energie old ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::atof(out.c_str() + at + 12), 0.5 + 1.0, 1e-5);
    m.deleteAllObjects();
}

struct LeverCase
{
    const char* name;
    SbVec3f point;  // A at the origin, B at (0, 2, 0), normal +y
};

void PrintTo(const LeverCase& c, std::ostream* out) { *out << c.name; }

using LeverArm = ::testing::TestWithParam<LeverCase>;

// rB × N of zero means no lever arm: the contact is answered as a ball contact, which
// computes no impulse and so is not counted.
TEST_P(LeverArm, WithoutOneTheContactIsAnsweredAsBalls)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, 1, 0));
    SceneGraphObject* b = body(m, 1, SbVec3f(0, 2, 0), SbVec3f(0, -1, 0));
    m.collisions = {contactAt(GetParam().point, FACING_Y)};
    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, false);
    const std::vector<std::string> out = lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[3], "ininColision BALL");
    EXPECT_EQ(m.getCollisionCount(), 0);
    expectVector(a->getVelocity(), SbVec3f(0, -1, 0));
    expectVector(b->getVelocity(), SbVec3f(0, 1, 0));
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeverArm,
    ::testing::Values(LeverCase{"through_the_centres", SbVec3f(0, 1, 0)},
                      LeverCase{"below_the_centres", SbVec3f(0, 0.5f, 0)}),
    fixtures::caseName<LeverCase>);

// A lever arm whose components cancel, rB × N = (-0.5, 0, 0.5), is still a lever arm: the
// impulse is computed, counted, and sets the bodies spinning.
TEST(LeverArm, ComponentsThatCancelStillTurnTheBodies)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, 1, 0));
    SceneGraphObject* b = body(m, 1, SbVec3f(0, 2, 0), SbVec3f(0, -1, 0));
    m.collisions = {contactAt(SbVec3f(0.5f, 1, 0.5f), FACING_Y)};
    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Colision BALL"), std::string::npos) << out;
    EXPECT_EQ(m.getCollisionCount(), 1);
    EXPECT_GT(b->getAngularVelocity().length(), 0);
    const SbVec3f momentum = a->getVelocity() * a->getMass() + b->getVelocity() * b->getMass();
    expectVector(momentum, SbVec3f(0, 0, 0));
    m.deleteAllObjects();
}

// --- the resolver -------------------------------------------------------------------------

CollisionRecord ballContact(int first, int second)
{
    CollisionRecord r;
    r.found = true;
    r.contactType = 2;
    r.first = first;
    r.second = second;
    return r;
}

TEST(ResolveCollisions, RedoesTheStepFromTheRestoredPoses)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 1, SbVec3f(-0.1f, 0, 0), SbVec3f(1, 0, 0));
    SceneGraphObject* b = body(m, 1, SbVec3f(1.6f, 0, 0), SbVec3f(-1, 0, 0));
    m.collisions = {ballContact(0, 1)};
    testing::internal::CaptureStdout();
    m.resolveCollisions(0, 0.1);
    testing::internal::GetCapturedStdout();
    // Velocities exchanged, then 0.1 s from where each stood before its last step.
    expectVector(a->getVelocity(), SbVec3f(-1, 0, 0));
    expectVector(b->getVelocity(), SbVec3f(1, 0, 0));
    expectVector(a->getPosition(), SbVec3f(-0.2f, 0, 0));
    expectVector(b->getPosition(), SbVec3f(1.7f, 0, 0));
    m.deleteAllObjects();
}

TEST(ResolveCollisions, AnswersAStaticPartnerAsTheFixedSideWhicheverIndexItHas)
{
    SGOManager m;
    SceneGraphObject* ball = body(m, 1, SbVec3f(-0.1f, 2.2f, 0), SbVec3f(1, -2, 0));
    SceneGraphObject* wall = body(m, 50, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
    wall->setStatic(true);
    m.collisions = {ballContact(0, 1)};  // the static object is `second`
    testing::internal::CaptureStdout();
    m.resolveCollisions(0, 0.1);
    testing::internal::GetCapturedStdout();
    expectVector(ball->getVelocity(), SbVec3f(1, 2, 0));
    expectVector(wall->getVelocity(), SbVec3f(0, 0, 0));
    expectVector(wall->getPosition(), SbVec3f(0, 0, 0));
    m.deleteAllObjects();
}

TEST(ResolveCollisions, StopsAtAMissileContact)
{
    SGOManager m;
    std::vector<SceneGraphObject*> objs;
    for (int i = 0; i < 8; ++i)
        objs.push_back(body(m, 1, SbVec3f(3.0f * i, 0, 0), SbVec3f(i % 2 ? -1.0f : 1.0f, 0, 0)));
    objs[4]->setKind(KIND_MISSILE);
    objs[5]->setKind(KIND_SCENERY);
    objs[5]->setStatic(true);
    m.collisions = {ballContact(0, 1), ballContact(2, 3), ballContact(4, 5), ballContact(6, 7)};

    testing::internal::CaptureStdout();
    m.resolveCollisions(0, 0.1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Colision BALL\nColision BALL\n"), 0u) << out;
    EXPECT_EQ(out.find("Colision BALL", 28), std::string::npos) << "nothing after the missile";
    for (int i : {0, 1, 2, 3}) EXPECT_EQ(objs[i]->getVelocity()[0], i % 2 ? 1.0f : -1.0f);
    for (int i : {6, 7}) EXPECT_EQ(objs[i]->getVelocity()[0], i % 2 ? -1.0f : 1.0f);
    m.deleteAllObjects();
}

// --- the whole step ---------------------------------------------------------------------------

TEST(StepObjects, TwoCubesBounceOffEachOtherElastically)
{
    SGOManager m;
    SceneGraphObject* a = fixtures::loadCube();
    SceneGraphObject* b = fixtures::loadCube();
    a->setMass(2);
    b->setMass(3);
    a->setOrientation(SbVec3f(0, 1, 1), 0.5f);
    b->setOrientation(SbVec3f(1, 0, 0), 0.3f);
    a->setPosition(-2, 0.4f, 0);
    b->setPosition(2, 0, 0.3f);
    a->setVelocity(3, 0, 0);
    b->setVelocity(-1, 0, 0);
    m.addObject(a);
    m.addObject(b);
    const double energyBefore = energy(a) + energy(b);
    const SbVec3f momentumBefore = 2.0f * a->getVelocity() + 3.0f * b->getVelocity();

    testing::internal::CaptureStdout();
    int steps = 0;
    while (m.getCollisionCount() == 0 && steps < 100) {
        m.step(steps * 0.02, 0.02);
        ++steps;
    }
    for (int i = 0; i < 25; ++i) m.step(0, 0.02);
    testing::internal::GetCapturedStdout();

    ASSERT_GE(m.getCollisionCount(), 1) << "the cubes met";
    EXPECT_NEAR(energy(a) + energy(b), energyBefore, 1e-4 * energyBefore);
    const SbVec3f momentumAfter = 2.0f * a->getVelocity() + 3.0f * b->getVelocity();
    expectVector(momentumAfter, momentumBefore, 1e-4f * momentumBefore.length());
    // They part: the gap between them grows.
    const SbVec3f gap = b->getPosition() - a->getPosition();
    EXPECT_GT((b->getVelocity() - a->getVelocity()).dot(gap), 0);
    EXPECT_GT(gap.length(), 2.5f);
    m.deleteAllObjects();
}

// --- contacts that already separate ------------------------------------------------------------

// Overlapping bodies that move apart keep their velocities; turning them round would hold the
// pair together step after step.
TEST(Separating, BallsMovingApartKeepTheirVelocities)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 1, SbVec3f(0, 0, 0), SbVec3f(-1, 0.5f, 0));
    SceneGraphObject* b = body(m, 2, SbVec3f(1, 0, 0), SbVec3f(1, 0, 0));
    SceneGraphObject* wall = body(m, 1, SbVec3f(-5, 0, 0), SbVec3f(0, 0, 0));
    wall->setStatic(true);
    testing::internal::CaptureStdout();
    m.CollBall(0, 1, false);
    m.CollBall(2, 1, true);  // b moves away from the wall too
    testing::internal::GetCapturedStdout();
    expectVector(a->getVelocity(), SbVec3f(-1, 0.5f, 0));
    expectVector(b->getVelocity(), SbVec3f(1, 0, 0));
    m.deleteAllObjects();
}

// A mesh contact with the static object second in the record: the resolver puts the static
// object first, and only a body moving into the wall is turned.
TEST(Separating, RigidContactWithTheStaticPartnerSecond)
{
    for (const float vy : {-1.0f, 1.0f}) {
        SGOManager m;
        SceneGraphObject* ball = body(m, 1, SbVec3f(0, 2, 0), SbVec3f(0, vy, 0));
        SceneGraphObject* wall = body(m, 10, SbVec3f(0, 0, 0), SbVec3f(0, 0, 0));
        wall->setStatic(true);
        CollisionRecord r;
        r.found = true;
        r.contactType = 1;
        r.first = 0;
        r.second = 1;
        r.points = {SbVec3f(0.3f, 1, 0), SbVec3f(0.3f, 1, 0)};
        r.triangles[0] = {SbVec3f(0, 1, 0), SbVec3f(1, 1, 0), SbVec3f(0, 1, 1)};
        r.triangles[1] = FACING_Y;  // the wall's upward face
        m.collisions = {r};
        testing::internal::CaptureStdout();
        m.resolveCollisions(0, 0);
        testing::internal::GetCapturedStdout();
        EXPECT_GT(ball->getVelocity()[1], 0) << "moving at " << vy;
        if (vy > 0) expectVector(ball->getVelocity(), SbVec3f(0, 1, 0));
        EXPECT_EQ(m.getCollisionCount(), 1);
        m.deleteAllObjects();
    }
}

// Two free bodies that overlap while moving apart get no impulse.
TEST(Separating, RigidContactBetweenBodiesMovingApart)
{
    SGOManager m;
    SceneGraphObject* a = body(m, 1, SbVec3f(0, 0, 0), SbVec3f(0, -1, 0));
    SceneGraphObject* b = body(m, 1, SbVec3f(0, 2, 0), SbVec3f(0, 1, 0));
    m.collisions = {contactAt(SbVec3f(0.3f, 1, 0), FACING_Y)};
    testing::internal::CaptureStdout();
    m.collideRigid(0, 0, 1, false);
    testing::internal::GetCapturedStdout();
    expectVector(a->getVelocity(), SbVec3f(0, -1, 0));
    expectVector(b->getVelocity(), SbVec3f(0, 1, 0));
    EXPECT_EQ(a->getAngularVelocity().length(), 0);
    m.deleteAllObjects();
}

// The contact report writes its numbers through writeNumber: character for character what the
// stream writes, for floats and doubles of every size, whole numbers, zeros of either sign, and
// streams set otherwise than by default or failed.
TEST(ConsoleNumber, WritesWhatTheStreamWrites)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.5, 100000.0, 999999.0, 999999.5, 1000000.0,
                                  1e-4, 1e-5, 0.00012345678, 123456789.0, 2.5e-300, 1e300,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<float>::max(), std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int k = 0; k < 20000; ++k) {
        const double v = unit(random) * std::pow(10.0, 40 * unit(random));
        values.push_back(v);
        values.push_back(static_cast<float>(v));  // the reports' floats, widened as the stream does
        values.push_back(std::round(v * 1000) / 1000);
    }
    const std::function<void(std::ostream&)> settings[] = {
        [](std::ostream&) {},
        [](std::ostream& o) { o << std::setprecision(3); },
        [](std::ostream& o) { o << std::fixed; },
        [](std::ostream& o) { o << std::showpos << std::uppercase; },
        [](std::ostream& o) { o << std::setw(12); },
        [](std::ostream& o) { o.setstate(std::ios::badbit); },  // --quiet's: nothing at all
    };
    for (const auto& set : settings)
        for (double v : values) {
            std::ostringstream byStream, byHelper;
            set(byStream);
            set(byHelper);
            byStream << v;
            writeNumber(byHelper, v);
            ASSERT_EQ(byHelper.str(), byStream.str()) << std::hexfloat << v;
        }
}

// --- impulses in double precision -------------------------------------------------------------

double impulseEnergy(const ImpulseBody& b)
{
    if (!b.moves) return 0;
    // ½ m v² + ½ ω · I ω with I = W⁻¹: ½ ω · I ω = ½ L · W L for L = I ω; solved from W ω' = ω.
    // For a check the spin's energy is taken through W's inverse by three solves.
    double W[3][3], I[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) W[i][j] = b.inverseInertia.m[i][j];
    const double det = W[0][0] * (W[1][1] * W[2][2] - W[1][2] * W[2][1]) -
                       W[0][1] * (W[1][0] * W[2][2] - W[1][2] * W[2][0]) +
                       W[0][2] * (W[1][0] * W[2][1] - W[1][1] * W[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            I[i][j] = (W[r0][c0] * W[r1][c1] - W[r0][c1] * W[r1][c0]) / det;
        }
    const double w[3] = {b.spin.x, b.spin.y, b.spin.z};
    double spin = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) spin += w[i] * I[i][j] * w[j];
    return 0.5 / b.inverseMass * b.velocity.dot(b.velocity) + 0.5 * spin;
}

ImpulseBody randomBody(std::mt19937& random, bool moves)
{
    std::uniform_real_distribution<double> u(-1, 1);
    ImpulseBody b;
    b.moves = moves;
    if (!moves) return b;
    b.inverseMass = 1 / (0.5 + 10 * (u(random) + 1));
    // A turned, uneven tensor: R diag(a, b, c) Rᵀ, inverted.
    Mat3d inverse;
    for (int k = 0; k < 3; ++k) inverse.m[k][k] = b.inverseMass / (0.05 + (u(random) + 1));
    SbRotation turn(SbVec3f(float(u(random)), float(u(random)), float(u(random)) + 2), float(3 * u(random)));
    b.inverseInertia = inverse.turned(Mat3d::turnOf(turn));
    b.velocity = Vec3d(5 * u(random), 5 * u(random), 5 * u(random));
    b.spin = Vec3d(20 * u(random), 20 * u(random), 20 * u(random));
    b.centre = Vec3d(u(random), u(random), u(random));
    return b;
}

Vec3d randomDirection(std::mt19937& random)
{
    std::uniform_real_distribution<double> u(-1, 1);
    Vec3d n(u(random), u(random), u(random));
    return n * (1 / n.length());
}

// An elastic impulse gives back all the energy and keeps the momentum, to double precision,
// whatever the bodies, the lever arms and the normal; with friction or less restitution it
// never gains any.
TEST(ContactImpulse, ElasticKeepsEnergyAndMomentumLossyNeverGains)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-1, 1);
    int answered = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        ImpulseBody a = randomBody(random, trial % 3 != 0), b = randomBody(random, true);
        const Vec3d p(u(random), u(random), u(random));
        const Vec3d n = randomDirection(random);
        const double e = trial % 2 ? 1.0 : 0.3, mu = trial % 4 < 2 ? 0.0 : 0.8;
        const double before = impulseEnergy(a) + impulseEnergy(b);
        const Vec3d momentum = a.velocity * (a.moves ? 1 / a.inverseMass : 0) + b.velocity * (1 / b.inverseMass);
        Vec3d J;
        if (applyContactImpulse(a, b, p, n, e, mu, J) > 0) ++answered;
        const double after = impulseEnergy(a) + impulseEnergy(b);
        if (e == 1 && mu == 0)
            ASSERT_NEAR(after, before, 1e-11 * before) << trial;
        else
            ASSERT_LE(after, before * (1 + 1e-11)) << trial;
        if (a.moves) {
            const Vec3d now = a.velocity * (1 / a.inverseMass) + b.velocity * (1 / b.inverseMass);
            ASSERT_NEAR((now - momentum).length(), 0, 1e-10 * (1 + momentum.length())) << trial;
        }
    }
    EXPECT_GT(answered, 500);
}

// A box falling flat onto a fixed floor, met at its four bottom corners: the patch stops every
// corner together (no turn) with restitution 0, parts them at e times their approach with e,
// and holds friction to μ times the normal impulse when the box also slides.
TEST(ContactImpulse, APatchAnswersAFaceAsAWhole)
{
    const Vec3d up(0, 1, 0);
    std::vector<Vec3d> corners;
    for (const double x : {-1.0, 1.0})
        for (const double z : {-1.0, 1.0}) corners.emplace_back(x, 0, z);
    auto box = [] {
        ImpulseBody b;
        b.moves = true;
        b.inverseMass = 0.5;
        for (int k = 0; k < 3; ++k) b.inverseInertia.m[k][k] = 0.5 / (2.0 / 3);
        b.centre = Vec3d(0, 0.5, 0);
        b.velocity = Vec3d(0, -3, 0);
        return b;
    };
    ImpulseBody floor;
    for (const double e : {0.0, 0.5}) {
        ImpulseBody b = box();
        applyPatchImpulse(floor, b, corners, up, e, 0, 0.01);
        EXPECT_NEAR(b.velocity.y, 3 * e, 1e-9) << e;
        EXPECT_NEAR(b.spin.length(), 0, 1e-9) << e;
    }
    ImpulseBody sliding = box();
    sliding.velocity = Vec3d(4, -1, 0);
    const double normal = applyPatchImpulse(floor, sliding, corners, up, 0, 0.25, 0.01);
    EXPECT_NEAR(normal, 2.0, 1e-6);  // m × 1 unit per second, stopped
    // The friction took 0.25 × 2 of momentum off the slide, no more.
    EXPECT_NEAR(sliding.velocity.x, 4 - 0.25 * 2 * sliding.inverseMass, 1e-3);
}


// A patch never gives back more energy than the bodies came with, however its points came in
// (some fast, some slow, some parting), with or without friction; a patch of one point, with
// restitution 1 and no friction, gives back all of it, as the single contact's impulse does.
TEST(ContactImpulse, APatchNeverGainsEnergy)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(-1, 1);
    int bounced = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        ImpulseBody a = randomBody(random, trial % 3 != 0), b = randomBody(random, true);
        const Vec3d n = randomDirection(random);
        std::vector<Vec3d> points;
        for (int k = 0, count = 2 + trial % 3; k < count; ++k) points.emplace_back(u(random), u(random), u(random));
        const double e = trial % 2 ? 1.0 : 0.5, mu = trial % 4 < 2 ? 0.0 : 0.8, resting = trial % 5 ? 2.0 : 0;
        const double before = impulseEnergy(a) + impulseEnergy(b);
        if (applyPatchImpulse(a, b, points, n, e, mu, resting) > 0) ++bounced;
        ASSERT_LE(impulseEnergy(a) + impulseEnergy(b), before * (1 + 1e-9)) << trial;
    }
    EXPECT_GT(bounced, 1000);
    // One point: the patch is the single contact's elastic impulse.
    for (int trial = 0; trial < 200; ++trial) {
        ImpulseBody a = randomBody(random, trial % 2 != 0), b = randomBody(random, true);
        const Vec3d n = randomDirection(random), p(u(random), u(random), u(random));
        if ((a.pointVelocity(p) - b.pointVelocity(p)).dot(n) <= 0) continue;
        const double before = impulseEnergy(a) + impulseEnergy(b);
        applyPatchImpulse(a, b, {p}, n, 1, 0, 0);
        ASSERT_NEAR(impulseEnergy(a) + impulseEnergy(b), before, 1e-9 * before) << trial;
    }
}

// The patch's sixteen passes that stop its points, every one of them, as the response was
// first written: the oracle for a patch that stops once a pass changes nothing. Counts the
// passes that changed nothing in `idle`.
double allPasses(ImpulseBody& a, ImpulseBody& b, const std::vector<Vec3d>& points, const Vec3d& n, double mu,
                 int& idle)
{
    struct Point
    {
        Vec3d p;
        double k = 0, normal = 0;
        Vec3d tangential;
    };
    std::vector<Point> patch;
    for (const Vec3d& p : points) {
        Point point;
        point.p = p;
        point.k = a.compliance(p, n) + b.compliance(p, n);
        if (!(point.k > 0)) continue;
        patch.push_back(point);
    }
    for (int pass = 0; pass < 16; ++pass) {
        const ImpulseBody before[2] = {a, b};
        bool changed = false;
        for (Point& point : patch) {
            const double approach = (a.pointVelocity(point.p) - b.pointVelocity(point.p)).dot(n);
            const double sum = std::max(0.0, point.normal + approach / point.k);
            const Vec3d J = n * -(sum - point.normal);
            changed = changed || std::memcmp(&sum, &point.normal, sizeof sum) != 0;
            point.normal = sum;
            a.push(point.p, J);
            b.push(point.p, -J);
            if (!(mu > 0)) continue;
            const Vec3d u = a.pointVelocity(point.p) - b.pointVelocity(point.p);
            const Vec3d slipping = u - n * u.dot(n);
            Vec3d stop;
            if (slipping.length() > 0) {
                const Vec3d t = slipping * (1 / slipping.length());
                const double k = a.compliance(point.p, t) + b.compliance(point.p, t);
                if (k > 0) stop = t * -std::min(slipping.length() / k, double(INFINITY));
            }
            Vec3d wanted = point.tangential + stop;
            const double limit = mu * point.normal;
            if (wanted.length() > limit) wanted = wanted * (limit / wanted.length());
            const Vec3d F = wanted - point.tangential;
            changed = changed || std::memcmp(&wanted, &point.tangential, sizeof wanted) != 0;
            point.tangential = wanted;
            a.push(point.p, F);
            b.push(point.p, -F);
        }
        for (int side = 0; side < 2; ++side) {
            const ImpulseBody& now = side == 0 ? a : b;
            changed = changed || std::memcmp(&now.velocity, &before[side].velocity, sizeof(Vec3d)) != 0 ||
                      std::memcmp(&now.spin, &before[side].spin, sizeof(Vec3d)) != 0;
        }
        idle += !changed;
    }
    double total = 0;
    for (const Point& point : patch) total += point.normal;
    return total;
}

// Stopping a patch ends at the first pass that changes nothing, to the bit: the bodies leave it
// exactly as after all sixteen passes, whether the points part, rest or slip, on a fixed floor
// or between two moving bodies. (A bounce follows the passes; it has none of its own.)
TEST(ContactImpulse, APatchStopsOnlyWhereFurtherPassesWouldChangeNothing)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-1, 1);
    int idle = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        ImpulseBody a = randomBody(random, trial % 3 != 0), b = randomBody(random, true);
        if (trial % 4 == 0) b.velocity = b.velocity * 0.01, b.spin = b.spin * 0.01;  // nearly at rest
        const Vec3d n = randomDirection(random);
        std::vector<Vec3d> points;
        for (int k = 0, count = 1 + trial % 4; k < count; ++k) points.emplace_back(u(random), u(random), u(random));
        const double mu = trial % 8 < 4 ? 0.0 : 0.8, resting = trial % 5 ? 0.5 : 0;
        ImpulseBody a2 = a, b2 = b;
        const double total = applyPatchImpulse(a, b, points, n, 0, mu, resting);
        const double expected = allPasses(a2, b2, points, n, mu, idle);
        ASSERT_EQ(std::memcmp(&total, &expected, sizeof total), 0) << trial;
        for (const auto& [got, want] : {std::pair{&a, &a2}, std::pair{&b, &b2}}) {
            ASSERT_EQ(std::memcmp(&got->velocity, &want->velocity, sizeof(Vec3d)), 0) << trial;
            ASSERT_EQ(std::memcmp(&got->spin, &want->spin, sizeof(Vec3d)), 0) << trial;
        }
    }
    EXPECT_GT(idle, 10000) << "passes that changed nothing: the stop was tried";
}

}  // namespace
