// Cost of one integration step of a moving, spinning body.
#include "engine/scenegraphobject.h"

#include <Inventor/SoDB.h>
#include <benchmark/benchmark.h>

static void BM_Integrate(benchmark::State& state)
{
    SceneGraphObject obj;
    obj.setVelocity(1, 2, 3);
    obj.setAngularVelocity(0.1f, 0.2f, 0.3f);
    obj.setDamping(0.1f);
    // The body is not reset between iterations, so each step starts from the state the last one
    // left.
    for (auto _ : state) {
        obj.integrate(0, 0.0166);
        benchmark::DoNotOptimize(obj.getPosition());
    }
}
BENCHMARK(BM_Integrate);

int main(int argc, char** argv)
{
    // Comes first because the benchmark constructs its SceneGraphObject, which uses Coin, inside
    // RunSpecifiedBenchmarks.
    SoDB::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
