// Frames per second of the headless frame loop with an empty scene: Coin's sensor queue running
// a self-rescheduling one-shot sensor whose callback steps an empty manager, as the programs do.
#include "engine/sgomanager.h"
#include "shell/windowsystem.h"

#include <Inventor/SoDB.h>
#include <Inventor/sensors/SoOneShotSensor.h>
#include <Inventor/sensors/SoSensorManager.h>
#include <benchmark/benchmark.h>

namespace {

SGOManager* manager = nullptr;
long framesLeft = 0;

void frameCallback(void*, SoSensor* sensor)
{
    const SbTime now = windowsystem::now();
    manager->step(now.getValue(), 0.0166);
    if (--framesLeft > 0) sensor->schedule();
}

void BM_HeadlessFrameLoop(benchmark::State& state)
{
    SGOManager empty;
    manager = &empty;
    SoOneShotSensor sensor(frameCallback, nullptr);
    SoSensorManager* sensors = SoDB::getSensorManager();
    const long frames = 1000;
    for (auto _ : state) {
        framesLeft = frames;
        sensor.schedule();
        while (sensors->isDelaySensorPending()) {
            sensors->processTimerQueue();
            sensors->processDelayQueue(TRUE);
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HeadlessFrameLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    char name[] = "bench_frameloop";
    char headless[] = "--headless";
    char* args[] = {name, headless, nullptr};
    int count = 2;
    windowsystem::init(count, args, name, "SoWin");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
