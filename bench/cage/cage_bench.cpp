// One simulation step of each box scene at 60 steps per second, as the programs run them:
// the scene keeps evolving from step to step, so the figures cover flight and contacts alike.
// Reports the median and the slowest step; the collision reports are silenced.
#include "apps/cage/scene.h"
#include "engine/sgomanager.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

const double DT = 1.0 / 60;

void stepScene(benchmark::State& state, const cage::Table& table)
{
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    SGOManager manager;
    int nextId = 0;
    cage::buildScene(manager, table, nullptr, nextId);
    std::vector<double> steps;
    double time = 1000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        manager.step(time, DT);
        steps.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        time += DT;
        if (sink.tellp() > (1 << 20)) sink.str("");
    }
    std::cout.rdbuf(saved);
    std::sort(steps.begin(), steps.end());
    state.counters["median_us"] = steps[steps.size() / 2];
    state.counters["p90_us"] = steps[steps.size() * 9 / 10];
    state.counters["max_us"] = steps.back();
    state.counters["impulses"] = manager.getCollisionCount();
    manager.deleteAllObjects();
}

void BM_CageShapes(benchmark::State& state) { stepScene(state, cage::SHAPES); }
void BM_CageBlocks(benchmark::State& state) { stepScene(state, cage::BLOCKS); }
void BM_CageCraft(benchmark::State& state) { stepScene(state, cage::CRAFT); }

// Two minutes of simulated time per scene.
BENCHMARK(BM_CageShapes)->Iterations(7200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CageBlocks)->Iterations(7200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CageCraft)->Iterations(7200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/textures/");
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes/");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
