// The box scenes through the engine, as the programs build them: ten minutes of simulated time
// at 60 steps per second, with and without gravity. Every body stays in the box and every value
// stays finite. The kinetic energy of each gravity-free run is printed for the record.
#include "apps/cage/scene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace {

const double DT = 1.0 / 60;
const int STEPS = 10 * 60 * 60;

bool finite(const SbVec3f& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Linear and rotational kinetic energy of the moving bodies (the camera body is not in the box).
double kineticEnergy(const SGOManager& manager)
{
    double energy = 0;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* obj = manager.getObject(i);
        if (obj->isStatic() || obj->getKind() == KIND_CAMERA) continue;
        const SbVec3f v = obj->getVelocity();
        const SbVec3f w = obj->getAngularVelocity();
        SbVec3f iw;
        obj->getWorldInertia().multMatrixVec(w, iw);
        energy += 0.5 * obj->getMass() * v.dot(v) + 0.5 * w.dot(iw);
    }
    return energy;
}

struct SceneCase
{
    const char* name;
    const cage::Table* table;
    bool gravity;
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

TEST_P(CageScene, TenMinutesInsideTheBoxAndFinite)
{
    std::ostringstream reports;
    std::streambuf* saved = std::cout.rdbuf(reports.rdbuf());
    SGOManager manager;
    int nextId = 0;
    cage::buildScene(manager, *GetParam().table, nullptr, nextId);
    if (GetParam().gravity) manager.setGravity(0, -10, 0);
    const SceneGraphObject* box = manager.getObject(0);
    ASSERT_TRUE(box->isStatic());
    const int bodies = manager.getObjectCount();

    const double startEnergy = kineticEnergy(manager);
    double lowest = startEnergy, highest = startEnergy;
    double time = 1000;
    for (int step = 1; step <= STEPS; ++step, time += DT) {
        manager.step(time, DT);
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
        if (!GetParam().gravity) {
            const double e = kineticEnergy(manager);
            lowest = std::min(lowest, e);
            highest = std::max(highest, e);
        }
    }
    std::cout.rdbuf(saved);
    if (!GetParam().gravity)
        std::cerr << GetParam().name << ": kinetic energy " << startEnergy << " at the start, "
                  << kineticEnergy(manager) << " after ten minutes, between " << lowest << " and "
                  << highest << "; " << manager.getCollisionCount() << " impulses\n";
    manager.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(Scenes, CageScene,
                         ::testing::Values(SceneCase{"shapes", &cage::SHAPES, false},
                                           SceneCase{"shapes_gravity", &cage::SHAPES, true},
                                           SceneCase{"blocks", &cage::BLOCKS, false},
                                           SceneCase{"blocks_gravity", &cage::BLOCKS, true},
                                           SceneCase{"craft", &cage::CRAFT, false},
                                           SceneCase{"craft_gravity", &cage::CRAFT, true}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return info.param.name; });

}  // namespace
