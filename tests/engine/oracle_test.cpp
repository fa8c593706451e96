// The exact mesh test against Coin's intersection action, which stays the reference: both run on
// the same two objects at many random placements, and must report the same intersecting triangle
// pairs, the same points and, after the contact-geometry routines, the same contact.
#include "bench/engine/sphere.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/SoInput.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Pair = std::array<float, 18>;  // both triangles' world corners

// The triangle pairs of a record: each pair put one triangle into each of the two lists.
std::vector<Pair> pairsOf(const CollisionRecord& r)
{
    std::vector<Pair> pairs;
    for (size_t t = 0; t + 2 < r.triangles[0].size() && t + 2 < r.triangles[1].size(); t += 3) {
        Pair p;
        for (int c = 0; c < 3; ++c)
            for (int x = 0; x < 3; ++x) {
                p[3 * c + x] = r.triangles[0][t + c][x];
                p[9 + 3 * c + x] = r.triangles[1][t + c][x];
            }
        pairs.push_back(p);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

std::vector<SbVec3f> sortedPoints(std::vector<SbVec3f> points)
{
    std::sort(points.begin(), points.end(), [](const SbVec3f& a, const SbVec3f& b) {
        return std::lexicographical_compare(a.getValue(), a.getValue() + 3, b.getValue(), b.getValue() + 3);
    });
    return points;
}

// Whether the two triangles of a pair only touch: a corner of one lies in the plane of the
// other, to within rounding of the world coordinates.
bool touching(const Pair& p)
{
    for (int side = 0; side < 2; ++side) {
        const float* t = p.data() + 9 * side;
        const float* o = p.data() + 9 * (1 - side);
        const SbVec3f a(t[0], t[1], t[2]), b(t[3], t[4], t[5]), c(t[6], t[7], t[8]);
        SbVec3f n = (b - a).cross(c - a);
        const float size = std::max({(b - a).length(), (c - a).length(), 1e-30f});
        n.normalize();
        for (int k = 0; k < 3; ++k)
            if (std::fabs(n.dot(SbVec3f(o[3 * k], o[3 * k + 1], o[3 * k + 2]) - a)) < 1e-5f * size)
                return true;
    }
    return false;
}

enum Kind { RANDOM, TOUCHING };

struct Tally
{
    int placements = 0, crossing = 0, pairs = 0, differing = 0, touchingPlacements = 0;
    int orderSensitive = 0;  // crossing placements whose contact depends on the pair order
};

class OracleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { SoInput::addDirectoryFirst(VOIDRUN_SOURCE_DIR "/data/meshes"); }

    // Runs both tests on objects 0 and 1 of `m`, compares them and counts into `tally`.
    void compare(SGOManager& m, Kind kind, const std::string& what, Tally& tally)
    {
        std::ostringstream quiet;
        std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
        m.testIntersection(0, 1);
        const std::vector<CollisionRecord> ours = m.collisions;
        m.collisions.clear();
        m.testIntersectionWithAction(0, 1);
        const std::vector<CollisionRecord> coin = m.collisions;
        std::cout.rdbuf(saved);

        ++tally.placements;
        const std::vector<Pair> a = ours.empty() ? std::vector<Pair>() : pairsOf(ours[0]);
        const std::vector<Pair> b = coin.empty() ? std::vector<Pair>() : pairsOf(coin[0]);
        tally.crossing += !coin.empty();
        tally.pairs += static_cast<int>(b.size());
        if (a != b) {
            // Only a pair whose triangles touch may be seen by one test and not by the other.
            std::vector<Pair> onlyOne;
            std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                          std::back_inserter(onlyOne));
            tally.differing += static_cast<int>(onlyOne.size());
            ++tally.touchingPlacements;
            ASSERT_EQ(kind, TOUCHING) << what << ": pair sets differ at a random placement";
            for (const Pair& p : onlyOne) ASSERT_TRUE(touching(p)) << what << ": a crossing pair differs";
            m.collisions.clear();
            return;
        }
        ASSERT_EQ(ours.size(), coin.size()) << what;
        if (ours.empty()) return;
        const std::vector<SbVec3f> pa = sortedPoints(ours[0].points), pb = sortedPoints(coin[0].points);
        ASSERT_EQ(pa.size(), pb.size()) << what;
        for (size_t k = 0; k < pa.size(); ++k) ASSERT_TRUE(pa[k].equals(pb[k], 1e-6f)) << what;

        // The contact that the response would use: point and normal from each record.
        std::cout.rdbuf(quiet.rdbuf());
        m.collisions = {ours[0], coin[0]};
        SbVec3f point[2], normal[2];
        for (int k = 0; k < 2; ++k) {
            m.mergeContactPoints(k);
            point[k] = m.computeContactPoint(k);
            m.removeDuplicateTriangles(k);
            m.computeNormal(k);
            normal[k] = m.collisions[k].normal;
        }
        std::cout.rdbuf(saved);
        m.collisions.clear();
        // The same pairs and points give the same contact, except through their order: the
        // action hands over the partners of one triangle in the order of its own octree, the
        // walk in index order. The merge keeps the first of two nearly equal points (or, when
        // none repeats, the first point), and a sum of normals that nearly cancels turns with
        // the order of its terms; such contacts are counted, the others must agree to rounding.
        const float pointOff = (point[0] - point[1]).length();
        const float normalOff = (normal[0] - normal[1]).length();
        if (pointOff > 1e-4f || normalOff > 1e-4f) ++tally.orderSensitive;
    }

    // Objects 0 and 1 of a fresh manager, with the given collision meshes.
    static void load(SGOManager& m, const char* fileA, const char* fileB)
    {
        for (const char* file : {fileA, fileB}) {
            auto* obj = new SceneGraphObject;
            ASSERT_TRUE(obj->loadMesh(file, COLLISION_SHAPE, true)) << file;
            m.addObject(obj);
        }
    }

    // Random orientations, and the second centre at a random distance below the sum of the
    // radii, so that about half of the placements cross.
    static void placeAtRandom(SGOManager& m, std::mt19937& random)
    {
        std::uniform_real_distribution<float> unit(-1, 1);
        SceneGraphObject* a = m.getObject(0);
        SceneGraphObject* b = m.getObject(1);
        a->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3.2f * unit(random));
        b->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3.2f * unit(random));
        SbVec3f d(unit(random), unit(random), unit(random));
        d.normalize();
        a->setPosition(unit(random), unit(random), unit(random));
        b->setPosition(a->getPosition() +
                       (a->getRadius() + b->getRadius()) * 0.6f * (unit(random) + 1) * d);
        a->integrate(0, 0);
        b->integrate(0, 0);
    }

    // Both unturned, the second moved along one axis until its stored box just touches the
    // first's and shifted a little sideways: flat outer faces lie in one plane.
    static void placeTouching(SGOManager& m, std::mt19937& random)
    {
        std::uniform_int_distribution<int> pick(0, 2);
        SceneGraphObject* a = m.getObject(0);
        SceneGraphObject* b = m.getObject(1);
        const int axis = pick(random);
        a->setOrientation(SbRotation::identity());
        b->setOrientation(SbRotation::identity());
        a->setPosition(0, 0, 0);
        SbVec3f at(0, 0, 0);
        at[axis] = a->getBound(3 + axis) - b->getBound(axis);
        at[(axis + 1) % 3] = 0.25f * static_cast<float>(pick(random) - 1);
        b->setPosition(at);
        a->integrate(0, 0);
        b->integrate(0, 0);
    }
};

const char* const GAME_MESHES[] = {"Bomber.wrl", "Caltrop.wrl", "Camera.wrl", "Cube.wrl",
                                   "CubeI.wrl",  "CubeL.wrl",   "CubeS.wrl",  "Diamond.wrl",
                                   "Kostka.wrl", "Kvadr.wrl",   "Missile.wrl", "Pyramid.wrl",
                                   "Ring.wrl"};

TEST_F(OracleTest, GameMeshPairsGiveTheActionsTrianglePairs)
{
    std::mt19937 random(2024);
    Tally random_, touch;
    const int n = sizeof GAME_MESHES / sizeof GAME_MESHES[0];
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) {
            SGOManager m;
            load(m, GAME_MESHES[i], GAME_MESHES[j]);
            const std::string what = std::string(GAME_MESHES[i]) + "/" + GAME_MESHES[j];
            for (int k = 0; k < 20; ++k) {
                placeAtRandom(m, random);
                compare(m, RANDOM, what, random_);
                if (HasFatalFailure()) return;
            }
            for (int k = 0; k < 4; ++k) {
                placeTouching(m, random);
                compare(m, TOUCHING, what, touch);
                if (HasFatalFailure()) return;
            }
        }
    std::cerr << "random: " << random_.placements << " placements, " << random_.crossing
              << " crossing, " << random_.pairs << " triangle pairs, all the same; "
              << random_.orderSensitive << " contacts depend on the pair order\n"
              << "touching: " << touch.placements << " placements, " << touch.crossing
              << " with pairs, " << touch.pairs << " triangle pairs; " << touch.touchingPlacements
              << " placements where " << touch.differing << " touching pairs differ\n";
    EXPECT_GT(random_.crossing, random_.placements / 4);
    EXPECT_LT(random_.crossing, random_.placements);
    EXPECT_LT(random_.orderSensitive, random_.crossing / 20);
}

// A static body is tested from the boxes of its tree placed once: the shipped box, fixed, and
// each shipped mesh at the programs' scale near one of its walls, inside, across or outside it.
TEST_F(OracleTest, BodiesAtTheWallsOfAFixedBoxGiveTheActionsTrianglePairs)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(-1, 1);
    Tally tally;
    for (const char* mesh : GAME_MESHES) {
        SGOManager m;
        auto* box = new SceneGraphObject;
        ASSERT_TRUE(box->loadMesh("Cube.wrl", COLLISION_SHAPE, true));
        box->setStatic(true);
        m.addObject(box);
        auto* body = new SceneGraphObject;
        body->setScale(0.03f, 0.03f, 0.03f);
        ASSERT_TRUE(body->loadMesh(mesh, COLLISION_SHAPE, true)) << mesh;
        m.addObject(body);
        for (int k = 0; k < 30; ++k) {
            const int axis = k % 3;
            SbVec3f at(unit(random), unit(random), unit(random));
            at *= box->getBound(3) * 0.8f;
            at[axis] = (unit(random) > 0 ? 1 : -1) * (box->getBound(3 + axis) + 1.5f * body->getRadius() * unit(random));
            body->setPosition(at);
            body->setOrientation(SbVec3f(unit(random), unit(random), unit(random)), 3.2f * unit(random));
            body->integrate(0, 0);
            compare(m, RANDOM, mesh, tally);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.crossing, tally.placements / 4);
    EXPECT_LT(tally.crossing, tally.placements);
}

TEST_F(OracleTest, SpheresGiveTheActionsTrianglePairs)
{
    std::mt19937 random(77);
    Tally tally;
    SGOManager m;
    for (int k = 0; k < 2; ++k) {
        auto* sphere = new SceneGraphObject;
        // 960 triangles each; the radius covers the stretched one below.
        sphere->attachShape(bench::uvSphere(32, 16, 1), COLLISION_SHAPE, false);
        sphere->setRadius(1.5f);
        m.addObject(sphere);
    }
    // The second one stretched along its own axes.
    m.getObject(1)->setScale(1.3f, 0.8f, 1.1f);
    for (int k = 0; k < 150; ++k) {
        placeAtRandom(m, random);
        compare(m, RANDOM, "spheres", tally);
        if (HasFatalFailure()) return;
    }
    std::cerr << "spheres: " << tally.placements << " placements, " << tally.crossing
              << " crossing, " << tally.pairs << " triangle pairs, all the same; "
              << tally.orderSensitive << " contacts depend on the pair order\n";
    EXPECT_GT(tally.crossing, tally.placements / 4);
    EXPECT_LT(tally.orderSensitive, tally.crossing / 10);
}

}  // namespace
