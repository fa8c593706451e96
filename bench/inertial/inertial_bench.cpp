// Speed of the mass-property tool: ray queries of its collision model on the
// column pattern of the sampling walk, and the whole program on a closed mesh.
//
//   build/bench/inertial/inertial_bench
//
// Targets: at least 4 million queries per second at 10k triangles on one core,
// as the sampling walk asks them (BM_ColumnWalk; BM_RayQueryColumns asks each
// by a ray query of its own);
// the program at -128 divisions, precision 3, on 89 000 triangles in at most
// 0.5 s (BM_WholeTool/0/128), and on a binary STL of a million triangles in at
// most 1.5 s and 150 MB (BM_WholeTool/3/128; the peak memory is the
// max_rss_mb counter, that of the program or of its importer, whichever is larger).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/inertial/meshformats.h"
#include "tests/inertial/testmeshes.h"
#include "tools/inertial/collisionmodel.h"
#include "tools/inertial/exactmass.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/meshtopology.h"
#include "tools/inertial/sampling.h"

namespace {

using inertial::testing::Mesh;
using inertial::testing::sphereMesh;

// A sphere of about the given number of triangles: 2 * slices * (stacks - 1).
Mesh sphereOf(int triangles)
{
    switch (triangles) {
    case 1000:
        return sphereMesh(1.0f, {0.1f, 0.2f, 0.3f}, 25, 21);
    case 10000:
        return sphereMesh(1.0f, {0.1f, 0.2f, 0.3f}, 100, 51);
    default:
        return sphereMesh(1.0f, {0.1f, 0.2f, 0.3f}, 250, 201);
    }
}

// The columns of one sampling pass with 128 divisions across a sphere of about
// the given number of triangles: walk(model, origin, step) goes up each from
// below, on past every hit, until a miss, and returns the queries it made.
template <class Walk>
void timeColumns(benchmark::State& state, Walk walk)
{
    const Mesh mesh = sphereOf(static_cast<int>(state.range(0)));
    auto model = inertial::newCollisionModel3D();
    const std::vector<float> corners = mesh.corners();
    for (std::size_t i = 0; i < corners.size(); i += 9) model->addTriangle(&corners[i]);
    model->finalize();

    const float step = 2.0f / 128;
    const float lo[3] = {0.1f - 1.0f - step / 2, 0.2f - 1.0f - step / 2, 0.3f - 1.0f - step / 2};
    const int nodes = 130;
    long long queries = 0;
    for (auto _ : state)
        for (int i = 0; i < nodes; ++i)
            for (int j = 0; j < nodes; ++j) {
                const float origin[3] = {lo[0] + i * step, lo[1] + j * step, lo[2]};
                queries += walk(*model, origin, step);
            }
    state.counters["triangles"] = static_cast<double>(mesh.triangleCount());
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(queries),
                                                     benchmark::Counter::kIsRate);
}

// Each hit of a column by a ray query of its own.
void BM_RayQueryColumns(benchmark::State& state)
{
    const float direction[3] = {0.0f, 0.0f, 1.0f};
    timeColumns(state, [&](inertial::CollisionModel3D& model, const float* start, float step) {
        float origin[3] = {start[0], start[1], start[2]};
        long long queries = 1;
        for (float point[3]; model.rayQuery(origin, direction, true, 0.0f, 3.4e38f); ++queries) {
            model.collisionPoint(point);
            origin[2] = point[2] + step / 1000;
        }
        return queries;
    });
}
BENCHMARK(BM_RayQueryColumns)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same hits as the sampling walk asks for them: the model searched once a column, each
// closest crossing past a point answered from the column's crossings.
void BM_ColumnWalk(benchmark::State& state)
{
    inertial::ColumnCrossings column;
    timeColumns(state, [&](inertial::CollisionModel3D& model, const float* origin, float step) {
        model.crossColumn(origin, 2, column);
        long long queries = 1;
        for (float s = origin[2], hit = 0; column.closestFrom(s, hit); ++queries) s = hit + step / 1000;
        return queries;
    });
}
BENCHMARK(BM_ColumnWalk)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The meshes of the program timings: a torus of 89 000 triangles, spheres of
// 10 000 and 100 000, and a torus of 1 000 000 triangles (as binary STL).
Mesh timedMesh(int which)
{
    switch (which) {
    case 0:
        return inertial::testing::torusMesh(3.0f, 1.0f, {0.1f, 0.2f, 0.3f}, 250, 178);
    case 1:
        return sphereOf(10000);
    case 3:
        return inertial::testing::torusMesh(3.0f, 1.0f, {0.1f, 0.2f, 0.3f}, 1000, 500);
    default:
        return sphereOf(100000);
    }
}

// Runs a shell command; kilobytes receives the largest resident memory of any
// process of the run (the program, or the importer it started).
bool runMeasured(const std::string& command, long& kilobytes)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return false;
    kilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program itself, as the data pipeline runs it:
//   PROGRAM --no-preview FILE -DIVISIONS 3 > /dev/null
// Arguments: mesh (0 torus 89k, 1 sphere 10k, 2 sphere 100k), divisions.
// With INERTIAL_BASELINE naming another build of the program (an earlier
// commit, say), BM_WholeToolBaseline times that one on the same files, so
// that both sides are measured in one run; interleave them with
//   --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
void timeProgram(benchmark::State& state, const std::string& program)
{
    char dir[] = "/tmp/inertial_benchXXXXXX";
    if (::mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const Mesh mesh = timedMesh(static_cast<int>(state.range(0)));
    const bool stl = state.range(0) == 3;
    const std::string file = std::string(dir) + (stl ? "/mesh.stl" : "/mesh.wrl");
    inertial::testing::writeFile(file, stl ? inertial::testing::stlBinary(mesh)
                                           : inertial::testing::vrmlText(mesh));
    const std::string command = program + " --no-preview " + file + " -" +
                                std::to_string(state.range(1)) + " 3 > /dev/null 2>&1";
    long peak = 0;
    for (auto _ : state) {
        long kilobytes = 0;
        if (!runMeasured(command, kilobytes)) state.SkipWithError("inertial failed");
        peak = std::max(peak, kilobytes);
    }
    state.counters["triangles"] = static_cast<double>(mesh.triangleCount());
    state.counters["max_rss_mb"] = static_cast<double>(peak) / 1024;
    std::remove(file.c_str());
    std::remove((std::string(dir) + "/mesh_NEW.wrl").c_str());
    ::rmdir(dir);
}

void BM_WholeTool(benchmark::State& state) { timeProgram(state, INERTIAL_EXECUTABLE); }

void BM_WholeToolBaseline(benchmark::State& state)
{
    const char* baseline = std::getenv("INERTIAL_BASELINE");
    if (baseline == nullptr) {
        state.SkipWithError("INERTIAL_BASELINE not set");
        return;
    }
    timeProgram(state, baseline);
}

void programArgs(benchmark::internal::Benchmark* b)
{
    b->Args({0, 128})->Args({1, 256})->Args({2, 256})->Args({3, 128});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
BENCHMARK(BM_WholeTool)->Apply(programArgs);
BENCHMARK(BM_WholeToolBaseline)->Apply(programArgs);

// The centred model of a 100 000-triangle sphere: built anew from the moved
// triangles (arg 0), or moved from the raw model (arg 1).
void BM_CentredModel(benchmark::State& state)
{
    const Mesh mesh = sphereOf(100000);
    const std::vector<float> corners = mesh.corners();
    auto raw = inertial::newCollisionModel3D();
    for (std::size_t i = 0; i < corners.size(); i += 9) raw->addTriangle(&corners[i]);
    raw->finalize();
    const float shift[3] = {0.1f, 0.2f, 0.3f};
    std::vector<float> moved = corners;
    for (std::size_t i = 0; i < moved.size(); ++i) moved[i] -= shift[i % 3];
    for (auto _ : state) {
        auto centred = inertial::newCollisionModel3D();
        if (state.range(0) == 0) {
            for (std::size_t i = 0; i < moved.size(); i += 9) centred->addTriangle(&moved[i]);
            centred->finalize();
        } else {
            centred->assignMoved(*raw, shift);
        }
        benchmark::DoNotOptimize(centred.get());
    }
}
BENCHMARK(BM_CentredModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a run adds beside the sampling, on 100 000 triangles: the closedness
// check and the exact values.
void BM_ClosednessAndExact(benchmark::State& state)
{
    const Mesh mesh = sphereOf(100000);
    const std::vector<float> corners = mesh.corners();
    const std::vector<std::uint32_t> numbers = mesh.pointNumbers();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(inertial::findDefects(mesh.points, numbers));
        else benchmark::DoNotOptimize(inertial::exactMassProperties(corners));
    }
}
BENCHMARK(BM_ClosednessAndExact)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Accuracy against the exact volume integrals of the mesh, by number of
// divisions of the longest extent (precision 3): the largest error of the
// centre of mass over the longest extent, and of the inertia tensor over its
// largest entry.
void reportErrors(benchmark::State& state, const Mesh& mesh)
{
    const inertial::ExactMassProperties exact = inertial::exactMassProperties(mesh.corners());
    const std::string text = inertial::testing::vrmlText(mesh);
    double centreError = 0, inertiaError = 0;
    long long oddColumns = 0;
    for (auto _ : state) {
        inertial::ToolState tool;
        std::istringstream in(text);
        std::ostringstream out;
        inertial::readMesh(tool, in, out);
        double extent = 0;
        for (int i = 0; i < 3; ++i)
            extent = std::max(extent, double(tool.boxMax[i]) - tool.boxMin[i]);
        tool.step = -static_cast<float>(state.range(0));
        tool.precision = 3;
        if (!inertial::computeMassProperties(tool, out)) {
            state.SkipWithError("computation failed");
            return;
        }
        double largest = 0;
        centreError = inertiaError = 0;
        for (int i = 0; i < 3; ++i) {
            centreError = std::max(centreError, std::fabs(tool.centreOfMass[i] - exact.centre[i]));
            for (int j = 0; j < 3; ++j) {
                inertiaError = std::max(inertiaError,
                                        std::fabs(tool.inertiaTensor[i][j] - exact.inertia[i][j]));
                largest = std::max(largest, std::fabs(exact.inertia[i][j]));
            }
        }
        centreError /= extent;
        inertiaError /= largest;
        oddColumns = tool.oddColumns;
    }
    state.counters["centre_err"] = centreError;
    state.counters["inertia_err"] = inertiaError;
    state.counters["odd_columns"] = static_cast<double>(oddColumns);
}

void BM_ConvergenceBox(benchmark::State& state)
{
    reportErrors(state, inertial::testing::boxMesh({1.0f, 2.0f, 3.0f}, {3.0f, 3.5f, 6.0f}));
}
BENCHMARK(BM_ConvergenceBox)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ConvergenceSphere(benchmark::State& state)
{
    reportErrors(state, sphereMesh(2.0f, {0.3f, -0.2f, 0.1f}, 200, 100));
}
BENCHMARK(BM_ConvergenceSphere)->Arg(32)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Meshes of very different shape: thin parts (a hub and eight blades 0.08
// thick, 8 units across), a hole through it (the 89 000-triangle torus), and
// 100 000 triangles (the sphere).
void BM_ConvergenceTurbine(benchmark::State& state)
{
    reportErrors(state, inertial::testing::turbineMesh(8));
}
void BM_ConvergenceTorus89k(benchmark::State& state) { reportErrors(state, timedMesh(0)); }
void BM_ConvergenceSphere100k(benchmark::State& state) { reportErrors(state, timedMesh(2)); }
BENCHMARK(BM_ConvergenceTurbine)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergenceTorus89k)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvergenceSphere100k)->Arg(64)->Arg(128)->Arg(256)->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
