// Cost of the collision pass: one exact mesh test by triangle count, and one whole step of a
// closed box with N blocks flying about in it.
#include "bench/engine/boxscene.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <streambuf>
#include <vector>

namespace {

// The contact reports go nowhere while a benchmark runs.
class Silence
{
public:
    Silence() : saved(std::cout.rdbuf(&sink)) {}
    ~Silence() { std::cout.rdbuf(saved); }

private:
    struct NullBuffer : std::streambuf
    {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* saved;
};

enum Placement { CROSSING, APART, NESTED };

// Two cubes of half edge 1 (the second of 0.5 when nested), 12 k² triangles each. CROSSING
// sinks a 0.1 strip of one into the other; APART leaves a gap of about 0.1; NESTED puts the
// small one inside the large one, so the meshes' boxes overlap but no triangles cross.
void BM_ExactTest(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const auto placement = static_cast<Placement>(state.range(1));
    SGOManager m;
    auto* a = new SceneGraphObject;
    a->attachShape(bench::subdividedCube(k, 1, false), COLLISION_SHAPE, false);
    auto* b = new SceneGraphObject;
    b->attachShape(bench::subdividedCube(k, placement == NESTED ? 0.5f : 1, false), COLLISION_SHAPE,
                   false);
    b->setOrientation(SbVec3f(1, 1, 0), 0.1f);
    const float x[] = {1.9f, 2.2f, 0.1f};
    b->setPosition(x[placement], 0.3f, placement == NESTED ? 0.0f : 0.2f);
    m.addObject(a);
    m.addObject(b);

    Silence quiet;
    size_t found = 0;
    for (auto _ : state) {
        m.testIntersection(0, 1);
        found = m.collisions.size();
        m.collisions.clear();
    }
    if ((placement == CROSSING) != (found == 1)) state.SkipWithError("unexpected contact result");
    state.counters["triangles"] = 12.0 * k * k;
    state.SetLabel(placement == CROSSING ? "crossing" : placement == APART ? "apart" : "nested");
    m.deleteAllObjects();
}
// k = 3, 6, 9, 13, 20, 29: 108 to 10 092 triangles per mesh.
BENCHMARK(BM_ExactTest)
    ->ArgsProduct({{3, 6, 9, 13, 20, 29}, {CROSSING, APART, NESTED}})
    ->Unit(benchmark::kMicrosecond);

// One manager step (integration, pair passes, answers) of the cage with N blocks of 192
// triangles. Reports the median and the slowest step alongside the mean.
void BM_BoxSceneStep(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const bench::BoxSceneFiles files(4, bench::cageHalfFor(bodies));
    SGOManager m;
    bench::buildBoxScene(m, bodies);
    const int before = m.getCollisionCount();

    Silence quiet;
    const double dt = 1.0 / 60;
    double time = 0;
    std::vector<double> steps;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        m.step(time, dt);
        const auto end = std::chrono::steady_clock::now();
        steps.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        time += dt;
    }
    std::sort(steps.begin(), steps.end());
    state.counters["median_us"] = steps[steps.size() / 2];
    state.counters["max_us"] = steps.back();
    state.counters["impulses_per_step"] =
        static_cast<double>(m.getCollisionCount() - before) / static_cast<double>(steps.size());
    m.deleteAllObjects();
}
BENCHMARK(BM_BoxSceneStep)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
