// The box programs run headless with scripted keys; their stdout is checked line by line.
#include "runner.h"

#include "apps/cage/scene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

e2e::Result runCage(const std::string& program, const std::string& events, int frames)
{
    return e2e::run(e2e::bin(program) + " --headless --dt 0.0166 --seed 1 --frames " +
                    std::to_string(frames) + " --events " + e2e::writeTemp(events));
}

std::string repeat(const std::string& line, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += line;
    return s;
}

TEST(CageEndToEnd, GravityKeys)
{
    const struct { const char* name; std::string events; std::string out; } cases[] = {
        // Held over frames 3, 4, 5 and 6 (released before frame 7): four lines.
        {"G and Down", "3 press G\n3 press DOWN_ARROW\n7 release DOWN_ARROW\n7 release G\n",
         repeat("gravitace zapnuta\n", 4)},
        {"G and both arrows", "3 press G\n3 press UP_ARROW\n3 press DOWN_ARROW\n4 release G\n",
         "gravitace vypnuta\ngravitace zapnuta\n"},
        {"G and Up", "5 press UP_ARROW\n5 press G\n6 release G\n", "gravitace vypnuta\n"},
        {"arrows alone", "3 press UP_ARROW\n3 press DOWN_ARROW\n8 release UP_ARROW\n", ""},
        {"G alone", "3 press G\n9 release G\n", ""},
    };
    for (const char* program : {"cage-shapes", "cage-blocks", "cage-craft"}) {
        for (const auto& c : cases) {
            const auto r = runCage(program, c.events, 12);
            EXPECT_EQ(r.status, 0) << program << " " << c.name << ": " << r.err;
            EXPECT_EQ(r.out, c.out) << program << " " << c.name;
        }
    }
}

TEST(CageEndToEnd, HelpTextOfTheBoxes)
{
    const auto r = runCage("cage-craft", "2 press F1\n3 release F1\n", 5);
    EXPECT_NE(r.err.find("[message box] Start hry - Kolo 1 - nápověda\n"
                         "Tuto nápovědu vyvoláte opětovným stisknutím klavesy H/h nebo F1\n\n"
                         "Ostatni nastavení:\n\n"
                         "Zvýšení odporu prostředí\t\tT\n"
                         "Snížení odporu prostředí\t\tR\n"
                         "Zapnutí gravitace\t\t\tG+Sipka dolů\n"
                         "Vypnutí gravitace\t\t\tG+Sipka nahoru\n\n"
                         // The shell's keys follow in the same box (the game's test has them all).
                         "Keys of every program:\n"),
              std::string::npos)
        << r.err;
}

TEST(CageEndToEnd, DampingDownStopsAboveZero)
{
    std::string events;
    int frame = 2;
    for (int i = 0; i < 5; ++i, frame += 3) events += std::to_string(frame) + " press T\n" + std::to_string(frame + 1) + " release T\n";
    for (int i = 0; i < 7; ++i, frame += 3) events += std::to_string(frame) + " press R\n" + std::to_string(frame + 1) + " release R\n";
    const auto r = runCage("cage-shapes", events, frame + 2);
    EXPECT_EQ(e2e::linesStartingWith(r.out, "Tlumeni: "), "Tlumeni: 0.1\nTlumeni: 0.2\nTlumeni: 0.3\nTlumeni: 0.4\nTlumeni: 0.5\n"
                     "Tlumeni: 0.4\nTlumeni: 0.3\nTlumeni: 0.2\nTlumeni: 0.1\nTlumeni: 1.49012e-08\n");
}

}  // namespace

namespace {

// The mechanical energy on a run's --stats line.
double energyOf(const e2e::Result& r)
{
    const std::string line = e2e::linesStartingWith(r.err, "voidrun: after ");
    const size_t at = line.find("energy ");
    return at == std::string::npos ? NAN : std::atof(line.c_str() + at + 7);
}

// Gravity switched on in frame 2: a minute later the bodies have as much energy as they had
// then. With the damping raised to 0.5 as well they come to rest: a second later nothing has
// moved and nothing has been reported.
TEST(CageEndToEnd, UnderGravityTheEnergyStaysAndDampedBodiesComeToRest)
{
    const std::string gravity = "2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n";
    std::string damped = gravity;
    for (int k = 0; k < 5; ++k)
        damped += std::to_string(4 + 2 * k) + " press T\n" + std::to_string(5 + 2 * k) + " release T\n";
    for (const char* program : {"cage-shapes", "cage-blocks", "cage-craft"}) {
        const std::string run = e2e::bin(program) + " --headless --dt 0.0166 --seed 1 --stats --poses --events ";
        const auto start = e2e::run(run + e2e::writeTemp(gravity) + " --frames 3");
        const auto minute = e2e::run(run + e2e::writeTemp(gravity) + " --frames 3600");
        ASSERT_EQ(minute.status, 0) << program << ": " << minute.err;
        EXPECT_NEAR(energyOf(minute), energyOf(start), 0.01 * std::fabs(energyOf(start))) << program;

        const std::string events = e2e::writeTemp(damped);
        const auto atRest = e2e::run(run + events + " --frames 3600");
        const auto secondLater = e2e::run(run + events + " --frames 3660");
        ASSERT_NE(atRest.out.find("Tlumeni: 0.5\n"), std::string::npos) << program;
        // (Compared whole, not line by line: a failure's diff of a minute of reports is huge.)
        EXPECT_TRUE(secondLater.out == atRest.out)
            << program << ": reports after the first minute: "
            << secondLater.out.substr(std::min(atRest.out.size(), secondLater.out.size()), 2000);
        // The camera body waits outside the box and falls for ever.
        const auto bodies = [](const e2e::Result& r) {
            std::string kept;
            std::istringstream lines(e2e::linesStartingWith(r.err, "voidrun: body "));
            for (std::string line; std::getline(lines, line);)
                if (line.find(" kind 4 ") == std::string::npos) kept += line + "\n";
            return kept;
        };
        EXPECT_EQ(bodies(secondLater), bodies(atRest)) << program << ": bodies moved after the first minute";
    }
}

// The pose line of body `index` in a run's --poses output: its kind, centre, velocity and
// angular velocity.
struct Pose
{
    int kind = 0;
    float x = 0, y = 0, z = 0;
    float v[3] = {0, 0, 0};
    float w[3] = {0, 0, 0};
    float angle = 0, axis[3] = {0, 0, 1};  // the turn
};

std::vector<Pose> posesOf(const std::string& err)
{
    std::vector<Pose> poses;
    std::istringstream lines(e2e::linesStartingWith(err, "voidrun: body "));
    std::string line;
    while (std::getline(lines, line)) {
        Pose p;
        int index = 0;
        if (std::sscanf(line.c_str(),
                        "voidrun: body %d kind %d at %f %f %f turned %f about %f %f %f moving %f %f %f "
                        "spinning %f %f %f",
                        &index, &p.kind, &p.x, &p.y, &p.z, &p.angle, &p.axis[0], &p.axis[1], &p.axis[2], &p.v[0],
                        &p.v[1], &p.v[2], &p.w[0], &p.w[1], &p.w[2]) >= 5)
            poses.push_back(p);
    }
    return poses;
}

// The cubes turn as cubes of their drawn size do: the energy --stats reports is the one their
// velocities give with the tensor of the annotation (per unit mass, in the mesh's units) scaled
// by the square of the drawing scale. A cube's tensor is the same about every axis, so the
// orientation does not enter.
TEST(CageEndToEnd, CubesTurnWithTheTensorOfTheirDrawnSize)
{
    const auto r = e2e::run(e2e::bin("cage-blocks") + " --headless --dt 0.0166 --frames 900 --quiet --stats --poses");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<Pose> poses = posesOf(r.err);
    ASSERT_EQ(poses.size(), 6u);
    const float masses[] = {100, 10, 50, 50};                 // the scene's cubes, bodies 1 to 4
    const double perUnitMass = 2305.99 * 0.03 * 0.03;         // Kostka.wrl's annotation at scale 0.03
    double energy = 0, rotational = 0;
    for (int i = 1; i <= 4; ++i) {
        const Pose& p = poses[i];
        const double v2 = p.v[0] * p.v[0] + p.v[1] * p.v[1] + p.v[2] * p.v[2];
        const double w2 = p.w[0] * p.w[0] + p.w[1] * p.w[1] + p.w[2] * p.w[2];
        energy += 0.5 * masses[i - 1] * v2;
        rotational += 0.5 * masses[i - 1] * perUnitMass * w2;
    }
    energy += rotational;
    EXPECT_GT(rotational, 1) << "the cubes hardly turn";
    EXPECT_NEAR(energyOf(r), energy, 1e-4 * energy) << r.err;
}

const float BOX_HALF_WIDTH = 25;  // the box's walls, world units from its centre

// A body's whole line of --poses: where it is, how it is turned, and whether it moves.
struct FullPose
{
    int kind = 0;
    SbVec3f position, axis, velocity, spin;
    float angle = 0;
    bool still() const { return velocity == SbVec3f(0, 0, 0) && spin == SbVec3f(0, 0, 0); }
};

std::vector<FullPose> fullPosesOf(const std::string& err)
{
    std::vector<FullPose> poses;
    for (const Pose& p : posesOf(err)) {
        FullPose full;
        full.kind = p.kind;
        full.angle = p.angle;
        full.position.setValue(p.x, p.y, p.z);
        full.axis.setValue(p.axis);
        full.velocity.setValue(p.v);
        full.spin.setValue(p.w);
        poses.push_back(full);
    }
    return poses;
}

// Whether body `index` of a program's scene, placed as `poses` say, meets another body of the
// scene once lowered by `drop`: a body that rests on something does, one that hangs in the air
// above it does not.
bool heldUp(const cage::Table& table, const std::vector<FullPose>& poses, int index, float drop)
{
    SGOManager m;
    int nextId = 0;
    cage::buildScene(m, table, nullptr, nextId);
    for (int k = 0; k < m.getObjectCount() && k < static_cast<int>(poses.size()); ++k) {
        SceneGraphObject* obj = m.getObject(k);
        obj->setPosition(poses[k].position - (k == index ? SbVec3f(0, drop, 0) : SbVec3f(0, 0, 0)));
        obj->setOrientation(poses[k].axis, poses[k].angle);
        obj->updateTransform();
    }
    for (int k = 0; k < m.getObjectCount(); ++k)
        if (k != index && m.getObject(k)->getKind() != KIND_CAMERA) m.testIntersection(index, k);
    const bool met = !m.collisions.empty();
    m.collisions.clear();
    m.deleteAllObjects();
    return met;
}

// Damped bodies under gravity fall asleep only where something holds them up, at 60 steps a
// second as at the 10 a second a stuttering machine falls back to: a body at the top of a hop
// (once frozen 0.3 to 0.7 above the floor at 10 a second) stays awake until it lands.
TEST(CageEndToEnd, DampedBodiesFallAsleepOnlyWhereTheyRestOnSomething)
{
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes");
    std::string damped = "2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n";
    for (int k = 0; k < 5; ++k)
        damped += std::to_string(4 + 2 * k) + " press T\n" + std::to_string(5 + 2 * k) + " release T\n";
    const std::string events = e2e::writeTemp(damped);
    const struct { const char* program; const cage::Table* table; } programs[] = {
        {"cage-shapes", &cage::SHAPES}, {"cage-blocks", &cage::BLOCKS}, {"cage-craft", &cage::CRAFT}};
    for (const auto& p : programs)
        for (const char* dt : {"0.0166", "0.1"}) {
            const int frames = std::string(dt) == "0.1" ? 900 : 3600;
            const auto r = e2e::run(e2e::bin(p.program) + " --headless --quiet --seed 1 --poses --dt " + dt +
                                    " --frames " + std::to_string(frames) + " --events " + events);
            ASSERT_EQ(r.status, 0) << p.program << ": " << r.err;
            const std::vector<FullPose> poses = fullPosesOf(r.err);
            ASSERT_EQ(poses.size(), p.table->size()) << p.program;
            int asleep = 0;
            for (int k = 1; k < static_cast<int>(poses.size()); ++k) {
                if (poses[k].kind == KIND_CAMERA || !poses[k].still()) continue;
                ++asleep;
                EXPECT_TRUE(heldUp(*p.table, poses, k, 0.1f))
                    << p.program << " at dt " << dt << ": body " << k << " asleep at height "
                    << poses[k].position[1] << ", on nothing";
            }
            // Everything but the camera body has come to rest within the run.
            EXPECT_EQ(asleep, static_cast<int>(poses.size()) - 2) << p.program << " at dt " << dt;
        }
}

// A crowd of light cubes (edge 1, mass 1) under the box's heavy ones, on contacts that lose
// speed and grip: a cube on the floor, moved out of it by the floor's contact and put back into
// it by a heavy cube's in the same step, sank a little deeper every step and fell through (4 of
// the 200 within ten seconds).
TEST(CageEndToEnd, ACrowdOnContactsThatLoseSpeedStaysInTheBox)
{
    std::string damped = "2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n";
    for (int k = 0; k < 3; ++k)
        damped += std::to_string(4 + 2 * k) + " press T\n" + std::to_string(5 + 2 * k) + " release T\n";
    const auto r = e2e::run(e2e::bin("cage-blocks") + " --headless --quiet --seed 1 --poses --dt 0.016666 --frames 600" +
                                " --restitution 0.3 --friction 0.5 --add " VOIDRUN_TEST_DATA "/cube1.wrl:200 --events " +
                                e2e::writeTemp(damped),
                            120);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<FullPose> poses = fullPosesOf(r.err);
    ASSERT_EQ(poses.size(), cage::BLOCKS.size() + 200);
    int outside = 0;
    for (const FullPose& p : poses)
        if (p.kind != KIND_CAMERA && std::max({std::fabs(p.position[0]), std::fabs(p.position[1]), std::fabs(p.position[2])}) > BOX_HALF_WIDTH)
            ++outside;
    EXPECT_EQ(outside, 0);
}

TEST(CageEndToEnd, AddedMeshStaysInTheBoxForTenMinutes)
{
    // The busiest box with two annotated meshes more, one the test cube, one a shipped mesh far
    // larger than the box, which is scaled down to fit; 10 simulated minutes at 60 steps a second.
    const std::string run = e2e::bin("cage-shapes") + " --headless --dt 0.0166 --seed 5 --quiet --poses";
    const auto before = posesOf(e2e::run(run + " --frames 1").err);
    const auto r = e2e::run(run + " --frames 36145 --add " VOIDRUN_TEST_DATA "/cube.wrl --add data/meshes/Kostka.wrl",
                            250);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto after = posesOf(r.err);
    ASSERT_EQ(after.size(), before.size() + 2);
    for (size_t i = before.size(); i < after.size(); ++i) {
        EXPECT_EQ(after[i].kind, 5);
        for (float c : {after[i].x, after[i].y, after[i].z}) EXPECT_LT(std::fabs(c), BOX_HALF_WIDTH) << i;
    }
}

TEST(CageEndToEnd, AddedMeshesStartApartWithTheirOwnVelocities)
{
    const std::string cube = VOIDRUN_TEST_DATA "/cube.wrl";
    const std::string run = e2e::bin("cage-blocks") + " --headless --dt 0.02 --frames 2 --poses --add " + cube +
                            " --add " + cube;
    const auto first = posesOf(e2e::run(run + " --seed 1").err);
    ASSERT_EQ(first.size(), 8u);
    const Pose a = first[6], b = first[7];
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 2 * 1.76669f) << "the two cubes overlap";
    // The velocities come from the seed: the same seed, the same run; another, another.
    const auto again = posesOf(e2e::run(run + " --seed 1").err);
    const auto other = posesOf(e2e::run(run + " --seed 2").err);
    EXPECT_EQ(again[7].x, b.x);
    EXPECT_NE(other[7].x, b.x);
}

TEST(CageEndToEnd, MeshesThatCannotBeAddedAreRefused)
{
    e2e::Stage stage;
    stage.shell("sed -n '1,/^WorldInfo/p' data/meshes/Kostka.wrl | sed '$d' > plain.wrl");
    stage.shell("cp plain.wrl two.dots.wrl && echo 'garbage { [' > broken.wrl && mkdir folder.wrl");
    stage.shell("printf '#VRML V2.0 utf8\\nShape { geometry\\n' > cut.wrl");
    // The cube's own node with the tensor negated, or with one moment larger than the two others
    // together.
    const std::string node = "WorldInfo { info [ %s 0 0 0 %s 0 0 0 %s, -60 -60 -60, 60 60 60, 95, ] "
                             "title \"IT&BB\" }\\n";
    stage.shell("cp plain.wrl negated.wrl && printf '" + node + "' -2306 -2306 -2306 >> negated.wrl");
    stage.shell("cp plain.wrl needle.wrl && printf '" + node + "' 100 100 2306 >> needle.wrl");
    stage.shell("printf 'solid t\\nfacet normal 0 0 1\\nouter loop\\nvertex 0 0 0\\nvertex 1 0 0\\n"
                "vertex 0 1 0\\nendloop\\nendfacet\\nendsolid t\\n' > torus.stl");
    stage.shell("printf 'v 0 0 0\\nv 1 0 0\\nv 0 1 0\\nf 1 2 3\\n' > part.OBJ");
    const std::string tool = " with its mass properties: add that file\n";
    const struct { const char* file; std::string message; } cases[] = {
        {"plain.wrl", "cage-shapes: plain.wrl has no mass properties (no usable \"IT&BB\" node); "
                      "'inertial plain.wrl STEP PRECISION' writes plain_NEW.wrl" + tool},
        // The name is the one inertial writes: "_NEW" goes before the first dot.
        {"two.dots.wrl", "'inertial two.dots.wrl STEP PRECISION' writes two_NEW.dots.wrl" + tool},
        // Other formats, which Coin would half read: inertial imports them into a new VRML file.
        {"torus.stl", "cage-shapes: torus.stl is not a VRML mesh; 'inertial torus.stl STEP PRECISION' "
                      "writes torus_NEW.wrl" + tool},
        {"part.OBJ", "cage-shapes: part.OBJ is not a VRML mesh; 'inertial part.OBJ STEP PRECISION' "
                     "writes part_NEW.wrl" + tool},
        {"broken.wrl", "cage-shapes: broken.wrl is not a VRML mesh; 'inertial broken.wrl STEP PRECISION' "
                       "writes broken_NEW.wrl" + tool},
        {"cut.wrl", "cage-shapes: cut.wrl is not a VRML mesh that can be read (Coin read error: "},
        {"negated.wrl", "cage-shapes: negated.wrl has mass properties no body can have (the inertia tensor is "
                        "not positive definite (principal moments -2306, -2306, -2306)); 'inertial negated.wrl "
                        "STEP PRECISION' writes negated_NEW.wrl" + tool},
        {"needle.wrl", "cage-shapes: needle.wrl has mass properties no body can have (the principal moments of "
                       "the inertia tensor break the triangle inequality (principal moments 100, 100, 2306)); "},
        {"missing.wrl", "cage-shapes: cannot open the mesh file missing.wrl\n"},
        {"folder.wrl", "cage-shapes: cannot open the mesh file folder.wrl\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto r = e2e::run(e2e::bin("cage-shapes") + " --headless --frames 5 --add " + c.file, 60, "", "",
                                stage.path());
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(e2e::count(r.err, "\n"), 1) << "one line: " << r.err;
    }
}

}  // namespace

namespace {

// With restitution and friction the cubes, dropped by gravity, come to lie on the floor without
// any damping: still, flat (a cube's half side is 1.8), none turning. Without them they bounce on.
TEST(CageEndToEnd, RestitutionAndFrictionLetTheCubesComeToRest)
{
    const std::string gravity = e2e::writeTemp("2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n");
    const std::string run = e2e::bin("cage-blocks") + " --headless --dt 1/60 --frames 1800 --quiet --poses --events " + gravity;
    const auto settled = e2e::run(run + " --restitution 0.3 --friction 0.5");
    ASSERT_EQ(settled.status, 0) << settled.err;
    const std::vector<Pose> poses = posesOf(settled.err);
    ASSERT_EQ(poses.size(), 6u);
    for (int i = 1; i <= 4; ++i) {
        const Pose& p = poses[i];
        EXPECT_NEAR(p.y, -BOX_HALF_WIDTH + 1.8f, 0.15f) << "cube " << i << " is not on the floor";
        EXPECT_LT(std::hypot(p.v[0], p.v[2]), 0.01f) << "cube " << i << " still slides";
        EXPECT_LT(std::hypot(p.w[0], p.w[1], p.w[2]), 0.01f) << "cube " << i << " still turns";
    }
    const std::vector<Pose> bouncing = posesOf(e2e::run(run).err);
    ASSERT_EQ(bouncing.size(), 6u);
    float fastest = 0;
    for (int i = 1; i <= 4; ++i) fastest = std::max(fastest, std::hypot(bouncing[i].v[0], bouncing[i].v[1], bouncing[i].v[2]));
    EXPECT_GT(fastest, 1.0f) << "elastic and frictionless, they should not rest";
}

// F5 / F6 and F7 / F8 step the restitution and the friction by tenths within their ranges and
// say so as the damping keys do; a restart takes the command line's values again.
TEST(CageEndToEnd, RestitutionAndFrictionKeys)
{
    std::string events;
    int frame = 2;
    for (const char* key : {"F6", "F5", "F5", "F7", "F8", "F8", "F8", "BACKSPACE", "F8"}) {
        events += std::to_string(frame) + " press " + key + "\n" + std::to_string(frame + 1) + " release " + key + "\n";
        frame += 2;
    }
    const auto r = runCage("cage-shapes", events, frame + 1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::linesStartingWith(r.out, "Restitution: ") + e2e::linesStartingWith(r.out, "Friction: "),
              "Restitution: 0.9\nRestitution: 0.8\nFriction: 0.1\nFriction: 0.2\nFriction: 0.3\nFriction: 0.1\n");
    const auto given = e2e::run(e2e::bin("cage-shapes") + " --headless --frames 4 --restitution 0.5 --friction 1.5 --events " +
                                e2e::writeTemp("2 press F6\n3 release F6\n2 press F8\n3 release F8\n"));
    EXPECT_EQ(given.out, "Restitution: 0.6\nFriction: 1.6\n");
    for (const char* bad : {"--restitution 1.5", "--restitution -0.1", "--friction -1", "--friction x"}) {
        const auto refused = e2e::run(e2e::bin("cage-shapes") + " --headless --frames 1 " + bad);
        EXPECT_EQ(refused.status, 2) << bad;
    }
}

}  // namespace
