// Cost of the collision pass: the exact mesh test of the manager beside Coin's intersection
// action on the same meshes and placements (the game's meshes, subdivided cubes, spheres of 10 000
// and 100 000 triangles), the tree build, and one whole step of a closed box with N blocks flying
// about in it.
#include "bench/engine/boxscene.h"
#include "bench/engine/silence.h"
#include "bench/engine/sphere.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "engine/worldbox.h"
#if __has_include("engine/meshtree.h")
#include "engine/meshtree.h"
#define HAVE_MESH_TREE 1
#endif

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoInteraction.h>
#include <Inventor/collision/SoIntersectionDetectionAction.h>
#include <Inventor/nodekits/SoNodeKit.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::Silence;

enum Side { OURS, COIN };
enum Placement { CROSSING, APART, NESTED, NEAR };

const char* placementName(int p)
{
    const char* const names[] = {"crossing", "apart", "nested", "near"};
    return names[p];
}

// Coin's intersection action on objects `first` and `second` of the manager, filling the
// manager's newest record through its own callback: the reference side.
class CoinExactTest
{
public:
    explicit CoinExactTest(SGOManager& m) : manager(m)
    {
        root = new SoGroup;
        root->ref();
        action.setManipsEnabled(FALSE);
        action.setDraggersEnabled(FALSE);
        action.setIntersectionDetectionEpsilon(0);
        action.addIntersectionCallback(&SGOManager::intersectionCallback, &manager);
    }
    ~CoinExactTest() { root->unref(); }
    CoinExactTest(const CoinExactTest&) = delete;
    CoinExactTest& operator=(const CoinExactTest&) = delete;

    void run(int first, int second)
    {
        CollisionRecord record;
        record.first = first;
        record.second = second;
        manager.collisions.push_back(record);
        for (int index : {first, second}) {
            auto* slot = new SoSeparator;
            slot->addChild(manager.getObject(index)->getTransform());
            slot->addChild(manager.getObject(index)->getCollisionShape());
            root->addChild(slot);
        }
        action.apply(root);
        root->removeAllChildren();
        if (!manager.collisions.back().found) manager.collisions.pop_back();
    }

private:
    SGOManager& manager;
    SoGroup* root;
    SoIntersectionDetectionAction action;
};

// Times `pairs` exact tests, cycling through the pairs (2k, 2k + 1) of the manager, on one side.
void timeExactTests(benchmark::State& state, SGOManager& m, int pairs, int side, bool expectContact)
{
    Silence quiet;
    CoinExactTest coin(m);
    size_t found = 0, tests = 0;
    int k = 0;
    for (auto _ : state) {
        if (side == OURS)
            m.testIntersection(2 * k, 2 * k + 1);
        else
            coin.run(2 * k, 2 * k + 1);
        found += m.collisions.size();
        ++tests;
        m.collisions.clear();
        k = (k + 1) % pairs;
    }
    if (found != (expectContact ? tests : 0)) state.SkipWithError("unexpected contact result");
    state.SetLabel(side == OURS ? "ours" : "coin");
}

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
    timeExactTests(state, m, 1, static_cast<int>(state.range(2)), placement == CROSSING);
    state.counters["triangles"] = 12.0 * k * k;
    state.SetLabel(std::string(placementName(placement)) + (state.range(2) == OURS ? " ours" : " coin"));
    m.deleteAllObjects();
}
// k = 3, 9, 29: 108, 972 and 10 092 triangles per mesh.
BENCHMARK(BM_ExactTest)
    ->ArgsProduct({{3, 9, 29}, {CROSSING, APART, NESTED}, {OURS, COIN}})
    ->Unit(benchmark::kMicrosecond);

// --- the game's meshes ---------------------------------------------------------------------------

const char* const GAME_PAIRS[][2] = {{"Kvadr.wrl", "Kvadr.wrl"}, {"Bomber.wrl", "Missile.wrl"},
                                     {"Ring.wrl", "Ring.wrl"}, {"Kostka.wrl", "Diamond.wrl"}};
const int PLACEMENTS = 16;

bool storedBoxesOverlap(const SceneGraphObject* a, const SceneGraphObject* b)
{
    float la[6], lb[6], wa[6], wb[6];
    for (int i = 0; i < 6; ++i) {
        la[i] = a->getBound(i);
        lb[i] = b->getBound(i);
    }
    worldBox(la, a->getOrientation(), a->getPosition(), wa);
    worldBox(lb, b->getOrientation(), b->getPosition(), wb);
    return boxesOverlap(wa, wb);
}

// Whether Coin's action finds the last two objects of the manager crossing.
bool crossingByCoin(SGOManager& m, CoinExactTest& coin)
{
    const int n = m.getObjectCount();
    coin.run(n - 2, n - 1);
    const bool crossing = !m.collisions.empty();
    m.collisions.clear();
    return crossing;
}

// Fills the manager with PLACEMENTS pairs of the two meshes as they meet in a simulation: turned
// at random (fixed seed), the second coming from a random direction, placed where Coin's action
// first finds them crossing (CROSSING, 1 % of the smaller radius deeper) or before that, 10 %
// (APART) or 1 % (NEAR) further out, kept only where their stored boxes overlap.
void placeGamePairs(SGOManager& m, const char* meshA, const char* meshB, Placement wanted)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    CoinExactTest coin(m);
    Silence quiet;
    for (int tries = 0; m.getObjectCount() < 2 * PLACEMENTS && tries < 1000; ++tries) {
        auto* a = new SceneGraphObject;
        a->loadMesh(meshA, COLLISION_SHAPE, true);
        auto* b = new SceneGraphObject;
        b->loadMesh(meshB, COLLISION_SHAPE, true);
        a->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3.2f * unit(random));
        b->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3.2f * unit(random));
        SbVec3f d(unit(random), unit(random), unit(random));
        d.normalize();
        m.addObject(a);
        m.addObject(b);
        // Bisect the distance between touching centres (crossing) and the sum of the radii.
        auto placeAt = [&](float distance) {
            b->setPosition(distance * d);
            b->integrate(0, 0);
        };
        float in = 0, out = a->getRadius() + b->getRadius();
        placeAt(in);
        bool usable = crossingByCoin(m, coin);
        for (int step = 0; usable && step < 16; ++step) {
            const float mid = (in + out) / 2;
            placeAt(mid);
            (crossingByCoin(m, coin) ? in : out) = mid;
        }
        const float nudge = (wanted == APART ? 0.1f : 0.01f) * std::min(a->getRadius(), b->getRadius());
        placeAt(wanted == CROSSING ? in - nudge : out + nudge);
        usable = usable && crossingByCoin(m, coin) == (wanted == CROSSING) &&
                 (wanted == CROSSING || storedBoxesOverlap(a, b));
        if (!usable) {
            const int n = m.getObjectCount();
            m.deleteObjectAt(n - 1);
            m.deleteObjectAt(n - 2);
        }
    }
}

void BM_GameMeshes(benchmark::State& state)
{
    const char* const* pair = GAME_PAIRS[state.range(0)];
    const auto placement = static_cast<Placement>(state.range(1));
    SGOManager m;
    placeGamePairs(m, pair[0], pair[1], placement);
    timeExactTests(state, m, m.getObjectCount() / 2, static_cast<int>(state.range(2)),
                   placement == CROSSING);
    state.SetLabel(std::string(pair[0]) + "/" + pair[1] + " " + placementName(placement) +
                   (state.range(2) == OURS ? " ours" : " coin"));
    m.deleteAllObjects();
}
BENCHMARK(BM_GameMeshes)
    ->ArgsProduct({{0, 1, 2, 3}, {CROSSING, APART, NEAR}, {OURS, COIN}})
    ->Unit(benchmark::kMicrosecond);

// --- large meshes ----------------------------------------------------------------------------------

// Two unit spheres of 2 · s · (s/2 − 1) triangles, turned apart: centres 1.5 apart (crossing) or
// 2.05 apart along a diagonal, where their boxes still overlap (apart).
void BM_Spheres(benchmark::State& state)
{
    const int segments = static_cast<int>(state.range(0));
    const auto placement = static_cast<Placement>(state.range(1));
    SGOManager m;
    auto* a = new SceneGraphObject;
    a->attachShape(bench::uvSphere(segments, segments / 2, 1), COLLISION_SHAPE, false);
    auto* b = new SceneGraphObject;
    b->attachShape(bench::uvSphere(segments, segments / 2, 1), COLLISION_SHAPE, false);
    a->setOrientation(SbVec3f(0.3f, 1, 0.2f), 0.4f);
    b->setOrientation(SbVec3f(1, 0.2f, 0.5f), 1.1f);
    if (placement == CROSSING)
        b->setPosition(1.5f, 0.1f, 0.05f);
    else
        b->setPosition(SbVec3f(1, 1, 1) * (2.05f / std::sqrt(3.0f)));
    m.addObject(a);
    m.addObject(b);
    timeExactTests(state, m, 1, static_cast<int>(state.range(2)), placement == CROSSING);
    state.counters["triangles"] = 2.0 * segments * (segments / 2 - 1);
    state.SetLabel(std::string(placementName(placement)) + (state.range(2) == OURS ? " ours" : " coin"));
    m.deleteAllObjects();
}
// 10 000 and 99 856 triangles per sphere.
BENCHMARK(BM_Spheres)
    ->ArgsProduct({{100, 316}, {CROSSING, APART}, {OURS, COIN}})
    ->Unit(benchmark::kMicrosecond);

#ifdef HAVE_MESH_TREE
// Building one mesh's tree, and its size, per triangle.
void BM_TreeBuild(benchmark::State& state)
{
    const int segments = static_cast<int>(state.range(0));
    auto* sphere = bench::uvSphere(segments, segments / 2, 1);
    sphere->ref();
    SceneGraphObject obj;
    obj.attachShape(sphere, COLLISION_SHAPE, false);
    const std::vector<SbVec3f>& corners = obj.getCollisionTriangles();
    const double triangles = static_cast<double>(corners.size() / 3);
    size_t bytes = 0;
    for (auto _ : state) {
        MeshTree tree = buildMeshTree(corners);
        bytes = tree.bytes();
        benchmark::DoNotOptimize(tree.nodes.data());
    }
    state.counters["triangles"] = triangles;
    state.counters["bytes_per_triangle"] = static_cast<double>(bytes) / triangles;
    state.counters["us_per_triangle"] = benchmark::Counter(
        triangles * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    sphere->unref();
}
BENCHMARK(BM_TreeBuild)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
#endif

// --- the box scene -----------------------------------------------------------------------------

// One manager step (integration, pair passes, answers) of the cage with N blocks of 192
// triangles. Reports the median and the slowest step alongside the mean. Every N is timed over
// the same first 10 simulated seconds: a scene costs more once its blocks have spread and meet,
// and a count of steps fixed by the clock would time the start alone at large N.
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
BENCHMARK(BM_BoxSceneStep)->Arg(8)->Arg(32)->Arg(128)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)
    ->Iterations(600)->Unit(benchmark::kMicrosecond);

// One step of a resting pile: N blocks lying on the cage's floor under gravity with damping,
// all asleep (the steps before are not timed; the counter `awake` says how many were not).
void BM_RestingPileStep(benchmark::State& state)
{
    const int bodies = static_cast<int>(state.range(0));
    const bench::BoxSceneFiles files(4, bench::cageHalfOfFloorFor(bodies));
    SGOManager m;
    bench::buildFloorScene(m, bodies);
    Silence quiet;
    const double dt = 1.0 / 60;
    double time = 0;
    m.setGravity(0, -10, 0);
    m.setDamping(0.5f);
    auto awake = [&] {
        int n = 0;
        for (int i = 1; i < m.getObjectCount(); ++i) n += !m.isAsleep(i);
        return n;
    };
    for (int k = 0; k < 600 && awake() > 0; ++k, time += dt) m.step(time, dt);
    state.counters["awake"] = awake();
    for (auto _ : state) {
        m.step(time, dt);
        time += dt;
    }
    m.deleteAllObjects();
}
BENCHMARK(BM_RestingPileStep)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    SoDB::init();
    SoNodeKit::init();
    SoInteraction::init();
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
