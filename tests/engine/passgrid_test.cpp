// The grid that narrows a pair pass to the partners that can matter, and the step that uses it.
#include "engine/passgrid.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

using Box = std::array<float, 6>;

bool meet(const Box& a, const Box& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (b[3 + axis] < a[axis] || b[axis] > a[3 + axis]) return false;
    return true;
}

TEST(PassGrid, FindsEveryBoxThatMeetsTheQueryAlsoAfterMovesAndOddBoxes)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(-20, 20), size(0.1f, 3);
    std::vector<Box> boxes(200);
    float grow = 1;  // box sizes times this
    auto randomBox = [&] {
        Box b;
        for (int axis = 0; axis < 3; ++axis) {
            b[axis] = at(random);
            b[3 + axis] = b[axis] + grow * size(random);
        }
        return b;
    };
    for (Box& b : boxes) b = randomBox();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    boxes[7] = {nan, 0, 0, 1, 1, 1};            // not finite: found by every query
    boxes[8] = {-500, -500, -500, 500, 500, 500};  // larger than a few cells
    std::vector<const float*> pointers;
    for (const Box& b : boxes) pointers.push_back(b.data());
    pointers[9] = nullptr;  // kept aside on purpose
    PassGrid grid;
    grid.rebuild(pointers);

    for (int round = 0; round < 100; ++round) {
        // Rebuilt now and then, as every step does: with boxes of about the same sizes (the
        // cells keep their lists) or of other sizes (other cells).
        if (round % 10 == 9) {
            if (round % 20 == 19) {
                grow = grow == 1 ? 5 : 1;
                for (int k = 10; k < 200; ++k) boxes[k] = randomBox();
            }
            grid.rebuild(pointers);
        }
        const int moved = static_cast<int>(random() % 200);
        if (moved != 7 && moved != 8 && moved != 9) {
            boxes[moved] = randomBox();
            grid.update(moved, boxes[moved].data());
        }
        // Small moves, as bodies make from step to step: most stay within the cells they are
        // listed in, some leave them after a few.
        std::uniform_real_distribution<float> nudge(-0.3f, 0.3f);
        for (int k = 10; k < 200; k += 7) {
            const float by[3] = {nudge(random), nudge(random), nudge(random)};
            for (int axis = 0; axis < 6; ++axis) boxes[k][axis] += by[axis % 3];
            grid.update(k, boxes[k].data());
        }
        const Box query = randomBox();
        std::vector<int> found;
        grid.query(query.data(), found);
        std::vector<int> sorted = found;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "found twice";
        for (int k = 0; k < 200; ++k) {
            if (k == 7 || k == 9 || meet(query, boxes[k])) {
                ASSERT_TRUE(std::binary_search(sorted.begin(), sorted.end(), k)) << k;
            }
        }
    }
}

TEST(PassGrid, BoxCreepingInSmallStepsIsFoundAtItsEdges)
{
    // A box among many others moves in steps smaller than a cell along each direction in turn;
    // after every step a query of one point at each of its corners must find it, whether its
    // lists were moved on that step or not.
    std::vector<Box> boxes;
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 6; ++y)
            for (int z = 0; z < 6; ++z)
                boxes.push_back({x * 3.0f, y * 3.0f, z * 3.0f, x * 3.0f + 1.5f, y * 3.0f + 1.5f, z * 3.0f + 1.5f});
    std::vector<const float*> pointers;
    for (const Box& b : boxes) pointers.push_back(b.data());
    const int mover = 43;
    const struct { int axis; float step; } directions[] = {
        {0, 0.05f}, {0, -0.05f}, {1, 0.11f}, {1, -0.11f}, {2, 0.3f}, {2, -0.3f}, {0, 0.7f}};
    PassGrid grid;
    grid.rebuild(pointers);
    for (const auto& d : directions)
        for (int k = 0; k < 40; ++k) {
            Box& b = boxes[mover];
            b[d.axis] += d.step;
            b[3 + d.axis] += d.step;
            grid.update(mover, b.data());
            for (int corner = 0; corner < 8; ++corner) {
                Box point;
                for (int axis = 0; axis < 3; ++axis)
                    point[axis] = point[3 + axis] = b[(corner >> axis & 1) ? 3 + axis : axis];
                std::vector<int> found;
                grid.query(point.data(), found);
                ASSERT_NE(std::find(found.begin(), found.end(), mover), found.end())
                    << "axis " << d.axis << " step " << d.step << " after " << k + 1 << ", corner " << corner;
            }
        }
}

TEST(PassGrid, ScanOfFewEntriesFindsWhatTheCellsFind)
{
    // One grid scanning the entries' ranges, one keeping lists per cell, fed the same boxes,
    // moves, odd boxes and queries: each query must find the same entries in both.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> at(-20, 20), size(0.1f, 6);
    auto randomBox = [&] {
        Box b;
        for (int axis = 0; axis < 3; ++axis) {
            b[axis] = at(random);
            b[3 + axis] = b[axis] + size(random);
        }
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int count : {1, 9, 40}) {
        PassGrid scan(1000), cells(0);
        std::vector<Box> boxes(count);
        for (Box& b : boxes) b = randomBox();
        std::vector<const float*> pointers;
        for (const Box& b : boxes) pointers.push_back(b.data());
        if (count > 2) {
            boxes[1] = {nan, 0, 0, 1, 1, 1};
            pointers[2] = nullptr;
        }
        scan.rebuild(pointers);
        cells.rebuild(pointers);
        for (int round = 0; round < 300; ++round) {
            const int moved = static_cast<int>(random() % count);
            if (count <= 2 || moved > 2) {
                boxes[moved] = randomBox();
                scan.update(moved, boxes[moved].data());
                cells.update(moved, boxes[moved].data());
            }
            Box query = randomBox();
            if (round % 50 == 7) query = {-1e9f, 0, 0, 1e9f, 1, 1};  // too large for the cells
            std::vector<int> fromScan, fromCells;
            scan.query(query.data(), fromScan);
            cells.query(query.data(), fromCells);
            std::sort(fromCells.begin(), fromCells.end());
            ASSERT_TRUE(std::is_sorted(fromScan.begin(), fromScan.end()));
            ASSERT_EQ(fromScan, fromCells) << "count " << count << ", round " << round;
        }
    }
}

// The same scene stepped by the manager and by the pair passes written out one by one, which
// visit every partner: the grid must leave the outcome and the order of events as they are.
void buildScene(SGOManager& m)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    // The shipped meshes are about 120 units across: scaled to about 2.4.
    auto* region = new SceneGraphObject;
    region->setScale(0.02f, 0.02f, 0.02f);
    ASSERT_TRUE(region->loadMesh("Kostka.wrl", COLLISION_SHAPE, true));
    region->setRegion(true);
    region->setStatic(true);
    region->setId(100);
    region->setRegionBounds(-6, -6, -6, 6, 6, 6);
    m.addObject(region);
    for (int k = 0; k < 26; ++k) {
        auto* body = new SceneGraphObject;
        body->setScale(0.02f, 0.02f, 0.02f);
        ASSERT_TRUE(body->loadMesh(k % 3 == 0 ? "Diamond.wrl" : "Kostka.wrl", COLLISION_SHAPE, true));
        body->setBoundsTest(k % 4 == 0 ? 1 : 2);
        body->setStatic(k % 9 == 0);
        // On a grid 4.5 apart around the region's block, clear of each other at the start.
        const int g = k < 13 ? k : k + 1;
        body->setPosition(4.5f * SbVec3f(float(g % 3 - 1), float(g / 3 % 3 - 1), float(g / 9 - 1)));
        body->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3 * unit(random));
        body->setVelocity(SbVec3f(unit(random), unit(random), unit(random)) * 6);
        m.addObject(body);
    }
}

std::string runSteps(SGOManager& m, bool byHand, std::vector<SbVec3f>& ends)
{
    std::ostringstream out;
    std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
    const double dt = 1.0 / 30;
    for (int s = 0; s < 40; ++s) {
        if (!byHand) {
            m.step(s * dt, dt);
            continue;
        }
        // The steps of stepObjects, without its grid.
        for (int i = 0; i < m.getObjectCount(); ++i)
            if (!m.getObject(i)->isRegion()) m.getObject(i)->resetRegionIds();
        for (int i = 0, n = m.getObjectCount(); i < n; ++i) {
            SceneGraphObject* obj = m.getObject(i);
            obj->setForce(0, 0, 0);
            obj->setDamping(0);
            obj->integrate(s * dt, dt);
            if (i < n - 1) {
                m.detectCollisions(obj, i + 1);
                m.resolveCollisions(s * dt, dt);
                m.collisions.clear();
            }
            n = m.getObjectCount();
        }
    }
    std::cout.rdbuf(saved);
    for (int i = 0; i < m.getObjectCount(); ++i) {
        ends.push_back(m.getObject(i)->getPosition());
        ends.push_back(m.getObject(i)->getVelocity());
    }
    return out.str();
}

TEST(PassGrid, StepGivesTheSameEventsAsPassesOverEveryPartner)
{
    SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes");
    SGOManager withGrid, byHand;
    buildScene(withGrid);
    buildScene(byHand);
    std::vector<SbVec3f> endsGrid, endsHand;
    const std::string a = runSteps(withGrid, false, endsGrid);
    const std::string b = runSteps(byHand, true, endsHand);
    EXPECT_GT(withGrid.getCollisionCount(), 5);
    std::cerr << withGrid.getCollisionCount() << " impulses in both runs\n";
    EXPECT_EQ(withGrid.getCollisionCount(), byHand.getCollisionCount());
    EXPECT_EQ(a, b);
    ASSERT_EQ(endsGrid.size(), endsHand.size());
    for (size_t k = 0; k < endsGrid.size(); ++k) EXPECT_TRUE(endsGrid[k] == endsHand[k]) << k;
}

}  // namespace
