// The mesh tree, its walk and the exact triangle test, against closed answers and brute force.
#include "bench/engine/sphere.h"
#include "engine/coinmath.h"
#include "engine/meshtree.h"
#include "engine/scenegraphobject.h"
#include "engine/triangleintersect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

struct TriangleCase
{
    const char* name;
    SbVec3f b[3];
    bool cross;
};

// Triangle a is the right triangle (0,0,0), (2,0,0), (0,2,0) in the plane z = 0.
const TriangleCase TRIANGLE_CASES[] = {
    {"crossing", {SbVec3f(0.5f, 0.5f, -1), SbVec3f(0.5f, 0.5f, 1), SbVec3f(1.5f, -1, 0)}, true},
    {"just_crossing", {SbVec3f(0.5f, 0.5f, -1e-6f), SbVec3f(0.5f, 0.5f, 1), SbVec3f(1, 1.5f, 1)}, true},
    {"corner_on_face", {SbVec3f(0.5f, 0.5f, 0), SbVec3f(0.5f, 0.5f, 1), SbVec3f(1, 1.5f, 1)}, false},
    {"corner_on_corner", {SbVec3f(0, 0, 0), SbVec3f(0, 0, 1), SbVec3f(-1, 1, 1)}, false},
    {"edge_in_plane", {SbVec3f(0.2f, 0.2f, 0), SbVec3f(0.8f, 0.2f, 0), SbVec3f(0.5f, 0.5f, 1)}, false},
    {"edges_touch", {SbVec3f(1, 1, 0), SbVec3f(1, 1, 1), SbVec3f(2, 2, 0.5f)}, false},
    {"through_beside", {SbVec3f(3, 3, -1), SbVec3f(3, 3, 1), SbVec3f(4, 2, 0)}, false},
    {"parallel_above", {SbVec3f(0, 0, 0.001f), SbVec3f(2, 0, 0.001f), SbVec3f(0, 2, 0.001f)}, false},
    // In one plane: same facing with crossing edges counts, as with Coin's action; a triangle
    // inside the other, or facing the other way (two bodies' faces pressed together), does not.
    {"coplanar_edges_cross", {SbVec3f(0.5f, 0.5f, 0), SbVec3f(3, 0.5f, 0), SbVec3f(0.5f, 3, 0)}, true},
    {"coplanar_inside", {SbVec3f(0.2f, 0.2f, 0), SbVec3f(0.5f, 0.2f, 0), SbVec3f(0.2f, 0.5f, 0)}, false},
    {"coplanar_facing_away", {SbVec3f(0.5f, 0.5f, 0), SbVec3f(0.5f, 3, 0), SbVec3f(3, 0.5f, 0)}, false},
};

class TrianglesCross : public ::testing::TestWithParam<TriangleCase>
{
};

TEST_P(TrianglesCross, GivesTheSameAnswerWhateverTheOrderOfTrianglesAndCorners)
{
    const SbVec3f a[3] = {SbVec3f(0, 0, 0), SbVec3f(2, 0, 0), SbVec3f(0, 2, 0)};
    const TriangleCase& c = GetParam();
    for (int turn = 0; turn < 3; ++turn) {
        const SbVec3f b[3] = {c.b[turn], c.b[(turn + 1) % 3], c.b[(turn + 2) % 3]};
        EXPECT_EQ(trianglesCross(a, b), c.cross) << "turn " << turn;
        EXPECT_EQ(trianglesCross(b, a), c.cross) << "turn " << turn;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrianglesCross, ::testing::ValuesIn(TRIANGLE_CASES),
                         [](const ::testing::TestParamInfo<TriangleCase>& info) {
                             return std::string(info.param.name);
                         });

// A cube of edge 2 about the origin, each face cut into k × k squares of two triangles.
std::vector<SbVec3f> boxCorners(int k = 3)
{
    std::vector<SbVec3f> corners;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f})
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j) {
                    auto at = [&](int u, int v) {
                        SbVec3f p;
                        p[axis] = side;
                        p[(axis + 1) % 3] = -1 + 2.0f * u / k;
                        p[(axis + 2) % 3] = -1 + 2.0f * v / k;
                        return p;
                    };
                    corners.insert(corners.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                    corners.insert(corners.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                }
    return corners;
}

std::vector<SbVec3f> sphereCorners(int segments)
{
    SceneGraphObject obj;
    obj.attachShape(bench::uvSphere(segments, segments / 2, 1), COLLISION_SHAPE, false);
    return obj.getCollisionTriangles();
}

TEST(MeshTree, HoldsEveryTriangleWithAreaOnceInsideItsBoxes)
{
    std::vector<SbVec3f> corners = sphereCorners(24);
    // Two triangles without area: a repeated corner, and three corners on a line.
    corners.insert(corners.end(), {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(1, 0, 0)});
    corners.insert(corners.end(), {SbVec3f(0, 0, 0), SbVec3f(1, 1, 1), SbVec3f(2, 2, 2)});
    const MeshTree tree = buildMeshTree(corners);
    const std::uint32_t triangles = static_cast<std::uint32_t>(corners.size() / 3);

    std::vector<std::uint32_t> seen = tree.order;
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), triangles - 2u);
    for (std::uint32_t t = 0; t + 2 < triangles; ++t) EXPECT_EQ(seen[t], t);

    // Every node's box, worked out in floats as the walk does, holds every corner of every
    // triangle below it: from each leaf up through its parents to the root.
    auto holds = [](const MeshTreeNode& node, const SbVec3f& p) {
        for (int axis = 0; axis < 3; ++axis)
            if (p[axis] < node.low(axis) || p[axis] > node.high(axis)) return false;
        return true;
    };
    std::vector<std::uint32_t> parent(tree.nodes.size(), 0);
    for (std::uint32_t n = 0; n < tree.nodes.size(); ++n)
        if (tree.nodes[n].count == 0) {
            ASSERT_GT(tree.nodes[n].first, n);
            ASSERT_LT(tree.nodes[n].first + 1, tree.nodes.size());
            parent[tree.nodes[n].first] = parent[tree.nodes[n].first + 1] = n;
        }
    // So does every node's slab, where it keeps one.
    auto inSlab = [](const MeshTreeSlab& slab, const SbVec3f& p) {  // in floats as the walk has it
        if (!slab.kept()) return true;
        const double along = double(slab.normal[0]) * p[0] + double(slab.normal[1]) * p[1] +
                             double(slab.normal[2]) * p[2];
        return along >= slab.low && along <= slab.high;
    };
    ASSERT_EQ(tree.slabs.size(), tree.nodes.size());  // a sphere keeps slabs
    std::uint32_t leafTriangles = 0;
    for (std::uint32_t n = 0; n < tree.nodes.size(); ++n) {
        const MeshTreeNode& leaf = tree.nodes[n];
        if (leaf.count == 0) continue;
        leafTriangles += leaf.count;
        for (std::uint32_t k = leaf.first; k < leaf.first + leaf.count; ++k)
            for (int c = 0; c < 3; ++c) {
                const SbVec3f& p = corners[3 * tree.order[k] + c];
                for (std::uint32_t m = n;; m = parent[m]) {
                    EXPECT_TRUE(holds(tree.nodes[m], p)) << "node " << m << ", leaf " << n;
                    EXPECT_TRUE(inSlab(tree.slabs[m], p)) << "slab of node " << m << ", leaf " << n;
                    if (m == 0) break;
                }
            }
    }
    EXPECT_EQ(leafTriangles, tree.order.size());
    // A sphere's patches are curved: most nodes keep a slab, the root (the whole sphere) none.
    const auto kept = std::count_if(tree.slabs.begin(), tree.slabs.end(),
                                    [](const MeshTreeSlab& slab) { return slab.kept(); });
    EXPECT_GT(kept, static_cast<long>(tree.nodes.size() / 2));
    EXPECT_FALSE(tree.slabs[0].kept());
    // A box's faces lie along the axes of its nodes' boxes: it keeps none.
    EXPECT_TRUE(buildMeshTree(boxCorners()).slabs.empty());
    EXPECT_TRUE(buildMeshTree({}).empty());
}

// Placements of the second sphere against the first: turned, turned and scaled per axis, and
// sheared (which no body has, but the walk must still not miss a pair).
SbMatrix placement(int kind, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(-1, 1);
    SbMatrix m;
    const SbVec3f scale = kind == 0 ? SbVec3f(1, 1, 1)
                                    : SbVec3f(1 + 0.5f * unit(random), 1 + 0.5f * unit(random),
                                              1 + 0.5f * unit(random));
    const SbRotation scaleTurn = kind == 2 ? SbRotation(SbVec3f(1, 2, 3), 0.7f) : SbRotation::identity();
    m.setTransform(SbVec3f(unit(random), unit(random), unit(random)) * 1.6f,
                   SbRotation(SbVec3f(unit(random), unit(random), unit(random)), 3 * unit(random)),
                   scale, scaleTurn);
    return m;
}

TEST(MeshTree, WalkMissesNoCrossingPair)
{
    // Mesh B takes turns between two spheres of different sizes, so that boxes a walk keeps for
    // its trees can never serve the next walk.
    const std::vector<SbVec3f> meshes[2] = {sphereCorners(16), sphereCorners(9)};
    const MeshTree trees[2] = {buildMeshTree(meshes[0]), buildMeshTree(meshes[1])};
    const std::vector<SbVec3f>& corners = meshes[0];
    std::mt19937 random(5);
    for (int kind = 0; kind < 3; ++kind)
        for (int k = 0; k < 20; ++k) {
            const std::vector<SbVec3f>& other = meshes[k % 2];
            const SbMatrix placeA = placement(0, random), placeB = placement(kind, random);
            std::vector<SbVec3f> worldA(corners.size()), worldB(other.size());
            for (size_t c = 0; c < corners.size(); ++c) placeA.multVecMatrix(corners[c], worldA[c]);
            for (size_t c = 0; c < other.size(); ++c) placeB.multVecMatrix(other[c], worldB[c]);
            std::set<std::pair<std::uint32_t, std::uint32_t>> brute, walked;
            for (std::uint32_t i = 0; i < corners.size() / 3; ++i)
                for (std::uint32_t j = 0; j < other.size() / 3; ++j)
                    if (trianglesCross(&worldA[3 * i], &worldB[3 * j])) brute.insert({i, j});
            walkMeshTrees(trees[0], MeshPose(placeA), trees[k % 2], MeshPose(placeB),
                          [&](std::uint32_t i, std::uint32_t j) {
                              EXPECT_TRUE(walked.insert({i, j}).second) << "pair reported twice";
                              return true;
                          });
            for (const auto& pair : brute)
                ASSERT_TRUE(walked.count(pair)) << "kind " << kind << ": missed " << pair.first
                                                << ", " << pair.second;
        }
}

TEST(MeshTree, WalkMissesNoCrossingPairOfSpheresAlmostTouching)
{
    // Two spheres whose surfaces graze (a gap or an overlap of up to 1 % of the radius), where
    // the walk leans on its slabs most: turned, scaled per axis, and sheared, as above.
    const std::vector<SbVec3f> corners = sphereCorners(24);
    const MeshTree tree = buildMeshTree(corners);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1, 1);
    int crossing = 0;
    for (int kind = 0; kind < 3; ++kind)
        for (int k = 0; k < 24; ++k) {
            SbVec3f away(unit(random), unit(random), unit(random));
            away.normalize();
            SbMatrix placeA = placement(0, random), placeB = placement(kind, random);
            // B's centre moved onto the line from A's centre along `away`, as far out as the
            // two placed spheres reach along it, give or take.
            auto centre = [](const SbMatrix& m) {
                SbVec3f c;
                m.multVecMatrix(SbVec3f(0, 0, 0), c);
                return c;
            };
            auto reach = [&](const SbMatrix& m, float sign) {
                float far = -INFINITY;
                for (const SbVec3f& c : corners) {
                    SbVec3f w;
                    m.multVecMatrix(c, w);
                    far = std::max(far, sign * (w - centre(m)).dot(away));
                }
                return far;
            };
            const float distance = reach(placeA, 1) + reach(placeB, -1) + 0.01f * unit(random);
            SbMatrix move;
            move.setTranslate(centre(placeA) - centre(placeB) + away * distance);
            placeB.multRight(move);
            std::vector<SbVec3f> worldA(corners.size()), worldB(corners.size());
            for (size_t c = 0; c < corners.size(); ++c) {
                placeA.multVecMatrix(corners[c], worldA[c]);
                placeB.multVecMatrix(corners[c], worldB[c]);
            }
            std::set<std::pair<std::uint32_t, std::uint32_t>> brute, walked;
            for (std::uint32_t i = 0; i < corners.size() / 3; ++i)
                for (std::uint32_t j = 0; j < corners.size() / 3; ++j)
                    if (trianglesCross(&worldA[3 * i], &worldB[3 * j])) brute.insert({i, j});
            walkMeshTrees(tree, MeshPose(placeA), tree, MeshPose(placeB), [&](std::uint32_t i, std::uint32_t j) {
                walked.insert({i, j});
                return true;
            });
            crossing += !brute.empty();
            for (const auto& pair : brute)
                ASSERT_TRUE(walked.count(pair)) << "kind " << kind << ", placement " << k << ": missed "
                                                << pair.first << ", " << pair.second;
        }
    // Both sides of touching were tried.
    EXPECT_GT(crossing, 4);
    EXPECT_LT(crossing, 68);
}

// The inline copies of Coin's point placement and vector length must give Coin's bits: the exact
// test places triangles and the contact code measures edges with them.
TEST(CoinMath, PlacePointAndLengthGiveCoinsResultsBitForBit)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    auto wide = [&] { return unit(random) * std::exp2(20 * unit(random)); };
    auto same = [](const float* x, const float* y, int n) { return std::memcmp(x, y, 4 * n) == 0; };
    for (int k = 0; k < 2000; ++k) {
        SbMatrix m = SbMatrix::identity();
        const SbRotation turn(SbVec3f(unit(random), unit(random), unit(random)), 4 * unit(random));
        switch (k % 4) {
        case 0:  // turned and moved
            m.setTransform(SbVec3f(wide(), wide(), wide()), turn, SbVec3f(1, 1, 1));
            break;
        case 1:  // stretched along turned axes
            m.setTransform(SbVec3f(unit(random), unit(random), unit(random)) * 300, turn,
                           SbVec3f(1 + unit(random), 1 + unit(random), 1 + unit(random)),
                           SbRotation(SbVec3f(1, 2, 3), unit(random)));
            break;
        case 2:  // any matrix, with a w column
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) m[r][c] = unit(random) * std::exp2(4 * unit(random));
            break;
        default:
            break;
        }
        for (int p = 0; p < 50; ++p) {
            const SbVec3f point(wide(), wide(), wide());
            SbVec3f coin;
            m.multVecMatrix(point, coin);
            const SbVec3f ours = placePoint(m.getValue(), point);
            ASSERT_TRUE(same(coin.getValue(), ours.getValue(), 3)) << "matrix kind " << k % 4;
            const float coinLength = point.length(), ourLength = lengthOf(point);
            ASSERT_TRUE(same(&coinLength, &ourLength, 1)) << point[0] << " " << point[1] << " " << point[2];
        }
    }
}

// The inline matrix product must give the bits of Coin's operator*, also where a factor is the
// identity (Coin hands the other factor back) or looks like it but holds a −0 (Coin multiplies).
TEST(CoinMath, MatrixProductGivesCoinsResultBitForBit)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<float> unit(-1, 1);
    auto anyMatrix = [&] {
        SbMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m[r][c] = unit(random) * std::exp2(8 * unit(random));
        return m;
    };
    SbMatrix signedIdentity = SbMatrix::identity();
    signedIdentity[0][3] = signedIdentity[2][1] = -0.0f;
    SbMatrix tensor = SbMatrix::identity();  // a homogeneous 3 × 3 block, as the tensors are
    SbMatrix turned;
    for (int k = 0; k < 3000; ++k) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) tensor[r][c] = unit(random);
        SbRotation(SbVec3f(unit(random), unit(random), unit(random)), 4 * unit(random)).getValue(turned);
        const SbMatrix factors[][2] = {{anyMatrix(), anyMatrix()},
                                       {turned.transpose(), tensor},
                                       {anyMatrix(), SbMatrix::identity()},
                                       {SbMatrix::identity(), anyMatrix()},
                                       {signedIdentity, SbMatrix::identity()},
                                       {SbMatrix::identity(), signedIdentity},
                                       {signedIdentity, signedIdentity}};
        for (const auto& f : factors) {
            const SbMatrix coin = f[0] * f[1];
            const SbMatrix ours = matrixProduct(f[0], f[1]);
            ASSERT_EQ(std::memcmp(coin.getValue(), ours.getValue(), sizeof(SbMat)), 0) << k;
        }
    }
}

}  // namespace
