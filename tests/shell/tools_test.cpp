// The tools that look at and take hold of the simulation: the ray pick they share, the grab's
// spring, the energy log, the plots' scales, the inspector's lines and the collision view's
// colours.
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/collisionview.h"
#include "shell/energylog.h"
#include "shell/grab.h"
#include "shell/inspector.h"
#include "shell/plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

const std::string MESHES = VOIDRUN_SOURCE_DIR "/data/meshes/";

// A shipped cube (half side 1.8 at the cage's scale 0.03) of `mass` at `position`.
SceneGraphObject* cube(float mass, const SbVec3f& position)
{
    auto* body = new SceneGraphObject;
    body->setMass(mass);
    body->setScale(0.03f, 0.03f, 0.03f);
    EXPECT_TRUE(body->loadMesh((MESHES + "Kostka.wrl").c_str(), DISPLAY_SHAPE | COLLISION_SHAPE, true));
    body->setPosition(position);
    body->integrate(0, 0);  // places it
    return body;
}

bool any(const SceneGraphObject&) { return true; }

TEST(Pick, TheNearestFaceAlongTheRay)
{
    SGOManager manager;
    manager.addObject(cube(10, SbVec3f(0, 0, 0)));
    manager.addObject(cube(10, SbVec3f(0, 0, -10)));
    const float half = 0.03f * 60.6012f;  // the mesh's far corner, scaled
    const SGOManager::RayHit hit = manager.pick(SbVec3f(0.3f, 0.2f, 20), SbVec3f(0, 0, -1), 1e5f, any);
    EXPECT_EQ(hit.index, 0);
    EXPECT_NEAR(hit.point[2], half, 0.05f) << "the front face of the nearer cube";
    EXPECT_NEAR(hit.distance, 20 - hit.point[2], 1e-4f);

    // Past both, beside both, not taken, or out of reach: nothing.
    EXPECT_EQ(manager.pick(SbVec3f(5, 0, 20), SbVec3f(0, 0, -1), 1e5f, any).index, -1);
    EXPECT_EQ(manager.pick(SbVec3f(0, 0, 20), SbVec3f(0, 0, 1), 1e5f, any).index, -1);
    EXPECT_EQ(manager.pick(SbVec3f(0, 0, 20), SbVec3f(0, 0, -1), 10, any).index, -1);
    const auto notFirst = [&](const SceneGraphObject& o) { return &o != manager.getObject(0); };
    EXPECT_EQ(manager.pick(SbVec3f(0, 0, 20), SbVec3f(0, 0, -1), 1e5f, notFirst).index, 1);

    // A moved and turned body is met where its faces are now: the cube's top turned to the front.
    manager.getObject(0)->setPosition(SbVec3f(0, 0, -3));
    manager.getObject(0)->setOrientation(SbVec3f(1, 0, 0), static_cast<float>(M_PI / 2));
    manager.getObject(0)->integrate(0, 0);
    EXPECT_NEAR(manager.pick(SbVec3f(0.3f, 0.2f, 20), SbVec3f(0, 0, -1), 1e5f, any).point[2], half - 3, 0.05f);
}

// A free body held at a point off its centre and pulled toward a fixed target, step after step,
// as the grab pulls it; returns how far the grab point ends from the target.
float pullFor(float mass, double dt, int steps, float* largestSpeed)
{
    SceneGraphObject* body = cube(mass, SbVec3f(0, 0, 0));
    const SbVec3f local(1.8f, 1.0f, 0), target(6, -3, 2);
    *largestSpeed = 0;
    for (int i = 0; i < steps; ++i) {
        SbVec3f turned;
        body->getOrientation().multVec(local, turned);
        const SbVec3f point = body->getPosition() + turned;
        Grab::pull(*body, point, target, dt);
        body->integrate(0, dt);
        *largestSpeed = std::max(*largestSpeed, body->getVelocity().length());
    }
    SbVec3f turned;
    body->getOrientation().multVec(local, turned);
    const float miss = (body->getPosition() + turned - target).length();
    delete body;
    return miss;
}

TEST(Grab, LightAndHeavyBodiesFollowAlikeAtEveryStep)
{
    for (double dt : {1.0 / 60, 0.1}) {
        float lightSpeed = 0, heavySpeed = 0;
        // Two seconds: many times the spring's time constant of 1/(2π·3 Hz).
        const int steps = static_cast<int>(2 / dt);
        const float light = pullFor(1, dt, steps, &lightSpeed);
        const float heavy = pullFor(1000, dt, steps, &heavySpeed);
        EXPECT_LT(light, 0.2f) << "dt " << dt;
        EXPECT_LT(heavy, 0.2f) << "dt " << dt;
        EXPECT_NEAR(lightSpeed, heavySpeed, 0.05f * heavySpeed) << "the spring is tuned to the mass";
        EXPECT_LE(lightSpeed, Grab::MAX_SPEED * 1.5f) << "no blow-up";
    }
}

TEST(Grab, APullFarAwayIsBounded)
{
    SceneGraphObject* body = cube(10, SbVec3f(0, 0, 0));
    const SbVec3f f = Grab::pullForce(*body, SbVec3f(0, 0, 0), SbVec3f(1e6f, 0, 0), 1.0 / 60);
    body->applyForceAt(f, SbVec3f(0, 0, 0), 1.0 / 60);
    EXPECT_LE(body->getVelocity().length(), Grab::MAX_SPEED * 1.001f);
    EXPECT_GT(body->getVelocity()[0], 0);
    delete body;
}

TEST(EnergyLog, HeaderThenOneRowPerSample)
{
    const std::string path = testing::TempDir() + "energy-log-test.csv";
    EnergyLog log;
    std::string error;
    ASSERT_TRUE(log.open(path, error)) << error;
    FrameSample s;
    s.frame = 7;
    s.time = 0.1;
    s.dt = 1.0 / 60;
    s.kinetic = 12.5;
    s.potential = -2.5;
    s.total = 10;
    s.contacts = 3;
    s.awake = 4;
    log.write(s);
    ASSERT_TRUE(log.close());
    std::ifstream in(path);
    std::string header, row, extra;
    std::getline(in, header);
    std::getline(in, row);
    EXPECT_EQ(header, "frame,time,dt,kinetic,potential,total,contacts,awake");
    EXPECT_EQ(row, "7,0.10000000000000001,0.016666666666666666,12.5,-2.5,10,3,4");
    EXPECT_FALSE(std::getline(in, extra));
    std::remove(path.c_str());

    EnergyLog refused;
    EXPECT_FALSE(refused.open("/nonexistent-folder/log.csv", error));
    EXPECT_NE(error.find("/nonexistent-folder/log.csv"), std::string::npos) << error;
}

TEST(Plots, ScalesSpanTheValuesShown)
{
    Plots plots;
    plots.toggle();
    for (int i = 0; i < 700; ++i) {
        FrameSample s;
        s.clock = i / 60.0;
        s.kinetic = i < 90 ? 1e6 : 50;  // gone from the last 10 s by the end
        s.potential = -20;
        s.total = 30;
        s.contacts = i % 4;
        s.stepCost = 0.002;
        plots.add(s);
    }
    const std::vector<std::string> labels = plots.labels();
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0], "50");
    EXPECT_EQ(labels[1], "-20");
    EXPECT_EQ(labels[2], "2") << "milliseconds, from 0";
    EXPECT_EQ(labels[3], "0");
    EXPECT_EQ(labels[4], "3");
    plots.toggle();
    EXPECT_FALSE(plots.isVisible());
}

TEST(Inspector, TellsWhatTheStepUses)
{
    SGOManager manager;
    manager.addObject(cube(50, SbVec3f(1, 2, 3)));
    SceneGraphObject* body = manager.getObject(0);
    body->setVelocity(3, 0, 4);
    const std::vector<std::string> lines = Inspector::describe(manager, 0);
    const std::string all = [&] {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        return text;
    }();
    EXPECT_NE(all.find("Kostka.wrl"), std::string::npos) << all;
    EXPECT_NE(all.find("kind 5 (body)"), std::string::npos) << all;
    EXPECT_NE(all.find("mass 50"), std::string::npos) << all;
    EXPECT_NE(all.find("velocity 3 0 4"), std::string::npos) << all;
    // ½ m v² = ½ · 50 · 25 with no spin.
    EXPECT_NE(all.find("kinetic energy 625"), std::string::npos) << all;
    EXPECT_NE(all.find("awake"), std::string::npos) << all;
    // The tensor the step uses, row by row; the cube's is diagonal, and the rounding beside the
    // diagonal reads as 0.
    const SbMatrix inertia = body->getWorldInertia();
    char row[64];
    std::snprintf(row, sizeof row, "  %9.4g %9.4g %9.4g", 0.0, inertia[1][1], 0.0);
    EXPECT_EQ(lines[5], row) << all;
    EXPECT_GT(inertia[1][1], 0);
}

// The boxes of the regions (the cage, the tunnel's pieces) are drawn only near a body: a tunnel of
// sixty pieces would hide the view behind their edges.
TEST(CollisionView, RegionBoxesOnlyNearABody)
{
    SGOManager manager;
    for (float x : {0.0f, 100.0f, 200.0f}) {
        SceneGraphObject* piece = cube(10, SbVec3f(x, 0, 0));
        piece->setRegion(true);
        piece->setStatic(true);
        manager.addObject(piece);
    }
    manager.addObject(cube(10, SbVec3f(102, 0, 0)));  // inside the second piece
    CollisionView view;
    view.toggle();
    view.update(manager, SbVec3f(0, 0, 500));
    EXPECT_EQ(view.regionBoxCount(), 1);
    manager.getObject(3)->setPosition(SbVec3f(5, 0, 0));  // just beside the first
    manager.getObject(3)->integrate(0, 0);
    view.update(manager, SbVec3f(0, 0, 500));
    EXPECT_EQ(view.regionBoxCount(), 1);
    manager.deleteObjectAt(3);
    view.update(manager, SbVec3f(0, 0, 500));
    EXPECT_EQ(view.regionBoxCount(), 0) << "no body, no region box";
}

// The highlight colours of the collision view, far from every colour a shipped mesh wears (the
// Ring was once magenta like the second body's triangles).
TEST(CollisionView, HighlightsWearNoBodysColour)
{
    const SbColor highlights[] = {CollisionView::BODY_BOX, CollisionView::ASLEEP_BOX, CollisionView::REGION_BOX,
                                  CollisionView::FIRST_TRIANGLES, CollisionView::SECOND_TRIANGLES,
                                  CollisionView::NORMAL, CollisionView::POINT};
    const std::regex diffuse("diffuseColor\\s+([0-9.]+)\\s+([0-9.]+)\\s+([0-9.]+)");
    int meshes = 0;
    for (const char* name : {"Bomber", "Caltrop", "Cube", "CubeI", "CubeL", "CubeS", "Diamond", "Kostka", "Kvadr",
                             "Missile", "Pyramid", "Ring"}) {
        std::ifstream in(MESHES + name + ".wrl");
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        for (std::sregex_iterator m(s.begin(), s.end(), diffuse), end; m != end; ++m) {
            ++meshes;
            const SbColor body(std::stof((*m)[1]), std::stof((*m)[2]), std::stof((*m)[3]));
            for (const SbColor& h : highlights) EXPECT_GT((h - body).length(), 0.3f) << name;
        }
    }
    EXPECT_GE(meshes, 12);
}

}  // namespace
