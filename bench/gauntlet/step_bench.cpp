// One simulation step of the game's full scene: the shipped tunnel with all its obstacles, the
// fighter, the camera body and a few missiles in flight (the argument: 3, and 0 for comparison),
// at a fixed time step of 1/60 s.
//
// Each measured step is timed on its own; the figure to read is the counter median_ms (the
// median over all measured steps). The scene is rebuilt, untimed, every few steps, so that the
// missiles are still in flight and the drifting obstacles near their starting places.
#include "apps/gauntlet/game.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/objectlight.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

const double DT = 1.0 / 60;
const int LAUNCH_GAP = 6;         // steps between two launches: 5 units apart at 50 units/s
const int MEASURED_PER_SCENE = 10;

struct Scene
{
    SGOManager* manager = nullptr;
    double time = 1000;

    void step()
    {
        manager->step(time, DT);
        time += DT;
    }
};

void buildScene(Scene& scene, ObjectPointLight& light, int missiles)
{
    if (scene.manager) {
        scene.manager->deleteAllObjects();
        delete scene.manager;
    }
    app::nextObjectId = 0;
    std::srand(1);
    scene.manager = new SGOManager;
    gauntlet::buildGame(*scene.manager, &light, VOIDRUN_SOURCE_DIR "/data/tunel.txt");
    scene.step();  // the first frame of the program
    std::ostringstream launches;
    for (int i = 0; i < missiles; ++i) {
        gauntlet::launchMissile(*scene.manager, *scene.manager->getControlled(), launches);
        for (int k = 0; k < LAUNCH_GAP; ++k) scene.step();
    }
}

void BM_GameStep(benchmark::State& state)
{
    ObjectPointLight light;
    Scene scene;
    std::vector<double> samples;
    // The manager's collision reports would flood the benchmark's own report.
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    int objects = 0;
    for (auto _ : state) {
        if (samples.size() % MEASURED_PER_SCENE == 0) {
            buildScene(scene, light, static_cast<int>(state.range(0)));
            objects = scene.manager->getObjectCount();
        }
        const auto start = std::chrono::steady_clock::now();
        scene.step();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count());
        sink.str("");
    }
    std::cout.rdbuf(console);
    scene.manager->deleteAllObjects();
    delete scene.manager;

    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2] * 1000;
    state.counters["objects"] = objects;
}
BENCHMARK(BM_GameStep)->Arg(3)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/textures/");
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
