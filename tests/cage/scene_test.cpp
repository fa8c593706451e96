// The box scenes through the engine, as the programs build them: ten minutes of simulated time
// at 60 steps per second and at the longest step the frame loop takes, with and without
// gravity, and with a light body of the user's squeezed among the heavy ones. Every body stays
// in the box, every value stays finite, and the mechanical energy of the bodies stays what it
// was. The energy of each run is printed for the record.
#include "apps/cage/addedbody.h"
#include "apps/cage/scene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <iostream>
#include <sstream>

namespace {

const double TEN_MINUTES = 600;

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

struct SceneCase
{
    const char* name;
    const cage::Table* table;
    bool gravity;
    double dt;
    bool addRing;  // the shipped ring as a body of the user's: mass 1, among bodies of 10 to 120
};

void PrintTo(const SceneCase& c, std::ostream* out)
{
    *out << c.name;
}

class CageScene : public ::testing::TestWithParam<SceneCase>
{
protected:
    static void SetUpTestSuite()
    {
        SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    }
};

TEST_P(CageScene, TenMinutesInsideTheBoxFiniteAndKeepingTheirEnergy)
{
    const SceneCase c = GetParam();
    std::ostringstream reports;
    std::streambuf* saved = std::cout.rdbuf(reports.rdbuf());
    SGOManager manager;
    int nextId = 0;
    cage::buildScene(manager, *c.table, nullptr, nextId);
    if (c.addRing) {
        std::srand(1);
        std::string error;
        ASSERT_TRUE(cage::addMeshBody(manager, VOIDRUN_SOURCE_DIR "/data/meshes/Ring.wrl", nextId, error))
            << error;
    }
    if (c.gravity) manager.setGravity(0, -10, 0);
    const SceneGraphObject* box = manager.getObject(0);
    ASSERT_TRUE(box->isStatic());
    const int bodies = manager.getObjectCount();

    const double startEnergy = manager.mechanicalEnergy();
    double lowest = startEnergy, highest = startEnergy;
    double time = 1000;
    const int steps = static_cast<int>(TEN_MINUTES / c.dt);
    for (int step = 1; step <= steps; ++step, time += c.dt) {
        manager.step(time, c.dt);
        if (reports.tellp() > (1 << 20)) reports.str("");
        ASSERT_EQ(manager.getObjectCount(), bodies);
        for (int i = 1; i < bodies; ++i) {
            const SceneGraphObject* obj = manager.getObject(i);
            ASSERT_TRUE(finite(obj->getPosition()) && finite(obj->getVelocity()) &&
                        finite(obj->getAngularVelocity()))
                << "body " << i << " at step " << step;
            if (obj->getKind() == KIND_CAMERA) continue;
            const SbVec3f p = obj->getPosition();
            for (int axis = 0; axis < 3; ++axis)
                ASSERT_TRUE(p[axis] > box->getBound(axis) && p[axis] < box->getBound(3 + axis))
                    << "body " << i << " left the box at step " << step << " along axis " << axis
                    << ": " << p[axis];
        }
        const double e = manager.mechanicalEnergy();
        lowest = std::min(lowest, e);
        highest = std::max(highest, e);
    }
    std::cout.rdbuf(saved);
    std::cerr << c.name << ": mechanical energy " << startEnergy << " at the start, "
              << manager.mechanicalEnergy() << " after ten minutes, between " << lowest << " and "
              << highest << "; " << manager.getCollisionCount() << " impulses\n";
    EXPECT_NEAR(manager.mechanicalEnergy(), startEnergy, 0.01 * std::fabs(startEnergy));
    manager.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CageScene,
    ::testing::Values(SceneCase{"shapes", &cage::SHAPES, false, 1.0 / 60, false},
                      SceneCase{"shapes_gravity", &cage::SHAPES, true, 1.0 / 60, false},
                      SceneCase{"shapes_gravity_10Hz", &cage::SHAPES, true, 0.1, false},
                      SceneCase{"shapes_ring_10Hz", &cage::SHAPES, false, 0.1, true},
                      SceneCase{"blocks", &cage::BLOCKS, false, 1.0 / 60, false},
                      SceneCase{"blocks_gravity", &cage::BLOCKS, true, 1.0 / 60, false},
                      SceneCase{"blocks_gravity_10Hz", &cage::BLOCKS, true, 0.1, false},
                      SceneCase{"blocks_ring_gravity_20Hz", &cage::BLOCKS, true, 0.05, true},
                      SceneCase{"craft", &cage::CRAFT, false, 1.0 / 60, false},
                      SceneCase{"craft_gravity", &cage::CRAFT, true, 1.0 / 60, false},
                      SceneCase{"craft_gravity_10Hz", &cage::CRAFT, true, 0.1, false}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

}  // namespace
