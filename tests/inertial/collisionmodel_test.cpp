#include "tools/inertial/collisionmodel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/inertial/testmeshes.h"

namespace inertial {
namespace {

using testing::Mesh;

std::unique_ptr<CollisionModel3D> modelOf(const Mesh& mesh)
{
    auto model = newCollisionModel3D();
    const std::vector<float> corners = mesh.corners();
    for (std::size_t i = 0; i < corners.size(); i += 9) model->addTriangle(&corners[i]);
    model->finalize();
    return model;
}

struct RayCase {
    const char* name;
    std::array<float, 3> origin;
    std::array<float, 3> direction;
    float segMin, segMax;
    bool hit;
    std::array<float, 3> point;
};

TEST(CollisionModel, ClosestHitWithinSegmentOnABox)
{
    const auto model = modelOf(testing::boxMesh({4, -1, -1}, {6, 1, 1}));
    const float far = 3.4e38f;
    const RayCase cases[] = {
        {"up from below", {5, 0.3f, -5}, {0, 0, 1}, 0, far, true, {5, 0.3f, -1}},
        {"up from inside", {5, 0.3f, 0}, {0, 0, 1}, 0, far, true, {5, 0.3f, 1}},
        {"up from above", {5, 0.3f, 2}, {0, 0, 1}, 0, far, false, {}},
        {"down from above", {5, 0.3f, 5}, {0, 0, -1}, 0, far, true, {5, 0.3f, 1}},
        {"along +x", {0, 0.5f, 0.5f}, {1, 0, 0}, 0, far, true, {4, 0.5f, 0.5f}},
        {"along -y", {5, 9, 0.2f}, {0, -1, 0}, 0, far, true, {5, 1, 0.2f}},
        {"beside the box", {7, 0, -5}, {0, 0, 1}, 0, far, false, {}},
        {"segment ends short", {5, 0, -5}, {0, 0, 1}, 0, 3.9f, false, {}},
        {"segment starts past the first face", {5, 0, -5}, {0, 0, 1}, 4.5f, far, true, {5, 0, 1}},
        {"non-unit direction", {5, 0, -5}, {0, 0, 2}, 0, far, true, {5, 0, -1}},
        {"oblique", {2, -2, 0}, {1, 1, 0}, 0, far, true, {4, 0, 0}},
        {"hit at the origin counts", {5, 0, -1}, {0, 0, 1}, 0, far, true, {5, 0, -1}},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(model->rayQuery(c.origin.data(), c.direction.data(), true, c.segMin, c.segMax),
                  c.hit);
        float p[3] = {99, 99, 99};
        EXPECT_EQ(model->collisionPoint(p), c.hit);
        if (!c.hit) continue;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.point[i], 1e-5f) << "axis " << i;
    }
}

TEST(CollisionModel, EmptyOrUnfinishedModelFindsNothing)
{
    const float origin[3] = {0, 0, -5}, up[3] = {0, 0, 1};
    auto empty = newCollisionModel3D();
    empty->finalize();
    EXPECT_FALSE(empty->rayQuery(origin, up, true, 0, 3.4e38f));

    auto unfinished = newCollisionModel3D();
    unfinished->addTriangle(-1, -1, 0, 1, -1, 0, 0, 1, 0);
    EXPECT_FALSE(unfinished->rayQuery(origin, up, true, 0, 3.4e38f));
    float p[3];
    EXPECT_FALSE(unfinished->collisionPoint(p));
}

// Reference: closest hit over all triangles, in double, no acceleration.
bool bruteForce(const std::vector<float>& c, const float o[3], const float d[3], double& best)
{
    bool found = false;
    for (std::size_t i = 0; i < c.size(); i += 9) {
        double e1[3], e2[3], s[3], p[3], q[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = double(c[i + 3 + k]) - c[i + k];
            e2[k] = double(c[i + 6 + k]) - c[i + k];
            s[k] = double(o[k]) - c[i + k];
        }
        p[0] = d[1] * e2[2] - d[2] * e2[1];
        p[1] = d[2] * e2[0] - d[0] * e2[2];
        p[2] = d[0] * e2[1] - d[1] * e2[0];
        const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
        if (det == 0) continue;
        const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
        q[0] = s[1] * e1[2] - s[2] * e1[1];
        q[1] = s[2] * e1[0] - s[0] * e1[2];
        q[2] = s[0] * e1[1] - s[1] * e1[0];
        const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
        const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
        if (u < 0 || v < 0 || u + v > 1 || t < 0) continue;
        if (!found || t < best) best = t;
        found = true;
    }
    return found;
}

TEST(CollisionModel, HierarchyAgreesWithBruteForceOnRandomRays)
{
    const Mesh sphere = testing::sphereMesh(1.0f, {0.2f, -0.1f, 0.3f}, 40, 25);
    const auto model = modelOf(sphere);
    const std::vector<float> corners = sphere.corners();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-1.5f, 1.5f);
    int hits = 0;
    for (int n = 0; n < 3000; ++n) {
        const float o[3] = {coord(rng), coord(rng), coord(rng)};
        float d[3] = {coord(rng), coord(rng), coord(rng)};
        if (n % 3 == 0) {  // every third ray along an axis, as the sampling casts them
            const int axis = n % 9 / 3;
            for (int k = 0; k < 3; ++k) d[k] = k == axis ? (n % 2 ? 1.0f : -1.0f) : 0.0f;
        }
        double expected = 0;
        const bool expectHit = bruteForce(corners, o, d, expected);
        ASSERT_EQ(model->rayQuery(o, d, true, 0, 3.4e38f), expectHit) << "ray " << n;
        if (!expectHit) continue;
        ++hits;
        float p[3];
        model->collisionPoint(p);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], o[k] + expected * d[k], 1e-4) << "ray " << n;
    }
    EXPECT_GT(hits, 500);
}

// Walks a column as the sampling does (closest hit, then on a little past it)
// and returns the heights of all crossings.
std::vector<float> crossings(CollisionModel3D& model, float x, float y, int axis = 2)
{
    std::vector<float> found;
    float origin[3] = {x, y, -100.0f};
    if (axis != 2) std::swap(origin[axis], origin[2]);
    float direction[3] = {0, 0, 0};
    direction[axis] = 1;
    while (found.size() < 100 && model.rayQuery(origin, direction, true, 0, 3.4e38f)) {
        float p[3];
        model.collisionPoint(p);
        found.push_back(p[axis]);
        origin[axis] = p[axis] + 1e-3f;
    }
    return found;
}

// A box whose faces are grids of unit squares, each split along a diagonal:
// columns at half-unit spacing pass exactly through vertices, grid edges and
// diagonals, where neighbouring triangles meet.
Mesh tessellatedBox(int n)
{
    Mesh m;
    auto point = [&](float x, float y, float z) {
        m.points.insert(m.points.end(), {x, y, z});
        return static_cast<int>(m.points.size() / 3) - 1;
    };
    // Each face: a grid over (s, t) in [0, n]^2, mapped to 3D, wound outward.
    auto face = [&](auto map, bool flip) {
        std::vector<int> ids;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const std::array<float, 3> p = map(float(i), float(j));
                ids.push_back(point(p[0], p[1], p[2]));
            }
        auto id = [&](int i, int j) { return ids[i * (n + 1) + j]; };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
                if (flip) std::swap(b, d);
                // Alternate the diagonal so both directions occur.
                if ((i + j) % 2)
                    m.triangles.insert(m.triangles.end(), {a, b, c, a, c, d});
                else
                    m.triangles.insert(m.triangles.end(), {a, b, d, b, c, d});
            }
    };
    const float N = float(n);
    using P = std::array<float, 3>;
    face([&](float s, float t) { return P{s, t, 0}; }, true);
    face([&](float s, float t) { return P{s, t, N}; }, false);
    face([&](float s, float t) { return P{s, 0, t}; }, false);
    face([&](float s, float t) { return P{s, N, t}; }, true);
    face([&](float s, float t) { return P{0, s, t}; }, true);
    face([&](float s, float t) { return P{N, s, t}; }, false);
    return m;
}

TEST(CollisionModel, ColumnsThroughSharedEdgesAndVerticesCrossEachFaceOnce)
{
    const auto model = modelOf(tessellatedBox(6));
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 1; i < 12; ++i) {
            for (int j = 1; j < 12; ++j) {
                const std::vector<float> heights = crossings(*model, i * 0.5f, j * 0.5f, axis);
                ASSERT_EQ(heights.size(), 2u) << "axis " << axis << " at " << i * 0.5f << ", "
                                              << j * 0.5f;
                EXPECT_FLOAT_EQ(heights[0], 0.0f);
                EXPECT_FLOAT_EQ(heights[1], 6.0f);
            }
        }
    }
}

TEST(CollisionModel, ColumnThroughThePolesOfASphereCrossesTwice)
{
    // Every triangle of a pole's fan meets the column at that one vertex.
    const auto model = modelOf(testing::sphereMesh(2.0f, {0.5f, 0.25f, 1.0f}, 24, 12));
    const std::vector<float> heights = crossings(*model, 0.5f, 0.25f);
    ASSERT_EQ(heights.size(), 2u);
    EXPECT_FLOAT_EQ(heights[0], -1.0f);
    EXPECT_FLOAT_EQ(heights[1], 3.0f);
}

TEST(CollisionModel, AnyHitQueryStaysInsideTheSegment)
{
    const auto model = modelOf(testing::boxMesh({0, 0, 0}, {1, 1, 1}));
    const float origin[3] = {0.5f, 0.5f, -1}, up[3] = {0, 0, 1};
    ASSERT_TRUE(model->rayQuery(origin, up, false, 0, 3.4e38f));
    float p[3];
    model->collisionPoint(p);
    EXPECT_TRUE(p[2] == 0.0f || p[2] == 1.0f);
    EXPECT_FALSE(model->rayQuery(origin, up, false, 2.5f, 3.4e38f));
}

TEST(CollisionModel, MovedCopyAnswersAsAModelBuiltFromTheMovedTriangles)
{
    // Columns through the vertices and edges of a tessellated box far from the
    // origin: the moved copy must find exactly the crossings, and the points,
    // of a model built from the moved corners.
    const Mesh box = tessellatedBox(5);
    Mesh far = box;
    for (std::size_t i = 0; i < far.points.size(); ++i) far.points[i] += 1000.3f + i % 3;
    const float shift[3] = {1003.7f, 1001.1f, 1002.9f};
    Mesh moved = far;
    for (std::size_t i = 0; i < moved.points.size(); ++i) moved.points[i] -= shift[i % 3];

    const auto original = modelOf(far);
    CollisionModel3D copy;
    copy.assignMoved(*original, shift);
    const auto rebuilt = modelOf(moved);
    EXPECT_TRUE(copy.finalized());
    EXPECT_EQ(copy.triangleCount(), rebuilt->triangleCount());
    const float x0 = 1000.3f - shift[0], y0 = 1001.3f - shift[1];
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i <= 10; ++i) {
            for (int j = 0; j <= 10; ++j) {
                SCOPED_TRACE(::testing::Message() << "axis " << axis << " at " << i << ", " << j);
                const float x = x0 + i * 0.5f, y = y0 + j * 0.5f;
                EXPECT_EQ(crossings(copy, x, y, axis), crossings(*rebuilt, x, y, axis));
            }
        }
    }
    // The source is left as it was.
    EXPECT_EQ(crossings(*original, 1000.3f + 2.5f, 1001.3f + 2.5f).size(), 2u);
}

// What a column's crossings give against a ray query from each point of the column: the same
// hit, bit for bit, or none where the query finds none.
void expectColumnAnswersAsRays(CollisionModel3D& model, float x, float y, int axis, float from,
                               float to)
{
    float origin[3] = {x, y, 0};
    if (axis != 2) std::swap(origin[axis], origin[2]);
    float direction[3] = {0, 0, 0};
    direction[axis] = 1;
    ColumnCrossings column;
    model.crossColumn(origin, axis, column);
    // Starts spread along the column, and at each crossing found, just before and after it.
    std::vector<float> starts;
    for (int k = 0; k <= 40; ++k) starts.push_back(from + (to - from) * k / 40);
    for (float at : crossings(model, x, y, axis))
        starts.insert(starts.end(), {at, std::nextafter(at, -1e30f), std::nextafter(at, 1e30f)});
    for (float s : starts) {
        origin[axis] = s;
        float fromColumn = 0;
        const bool hit = model.rayQuery(origin, direction, true, 0, 3.4e38f);
        ASSERT_EQ(column.closestFrom(s, fromColumn), hit) << "from " << s;
        if (!hit) continue;
        float p[3];
        model.collisionPoint(p);
        EXPECT_EQ(fromColumn, p[axis]) << "from " << s;
    }
}

TEST(CollisionModel, ColumnCrossingsGiveWhatRaysFromEveryPointGive)
{
    // Columns through shared vertices and edges (the exact tie-break), and through a sphere
    // far from the origin (rounding everywhere), on models over added corners and over an
    // indexed mesh moved once (the move made as the corners are read) and twice (a copy).
    const Mesh box = tessellatedBox(4);
    Mesh far = testing::sphereMesh(3.0f, {1000.3f, 1000.1f, 1000.7f}, 30, 17);
    const float shift[3] = {1000.25f, 1000.125f, 1000.5f}, again[3] = {0.1f, -0.2f, 0.3f};
    auto indexed = newCollisionModel3D();
    const std::vector<std::uint32_t> numbers = far.pointNumbers();
    indexed->finalizeIndexed(far.points.data(), numbers.data(), far.triangleCount());
    auto movedOnce = newCollisionModel3D(), movedTwice = newCollisionModel3D();
    movedOnce->assignMoved(*indexed, shift);
    movedTwice->assignMoved(*movedOnce, again);
    const struct {
        const char* name;
        std::unique_ptr<CollisionModel3D> model;
        float lo[2], spacing, from, to;
    } cases[] = {
        {"tessellated box", modelOf(box), {0.5f, 0.5f}, 0.5f, -1, 5},
        {"far sphere, indexed", std::move(indexed), {997.5f, 997.6f}, 0.5f, 995, 1005},
        {"far sphere moved once", std::move(movedOnce), {-2.5f, -2.7f}, 0.37f, -4, 4},
        {"far sphere moved twice", std::move(movedTwice), {-2.6f, -2.5f}, 0.37f, -4, 4},
    };
    for (const auto& c : cases) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < 12; ++i) {
                for (int j = 0; j < 12; ++j) {
                    SCOPED_TRACE(::testing::Message() << c.name << ", axis " << axis << " at "
                                                      << i << ", " << j);
                    expectColumnAnswersAsRays(*c.model, c.lo[0] + i * c.spacing,
                                              c.lo[1] + j * c.spacing, axis, c.from, c.to);
                }
            }
        }
    }
}

TEST(CollisionModel, AModelOverAnIndexedMeshMovesAsOneOverItsMovedCorners)
{
    // The indexed model reads the caller's points (moved as it reads them, then, moved again,
    // from a moved copy); the other is built from the moved corners, each move rounded as a float.
    const Mesh box = tessellatedBox(5);
    Mesh far = box;
    for (std::size_t i = 0; i < far.points.size(); ++i) far.points[i] += 1000.3f + i % 3;
    const std::vector<std::uint32_t> numbers = far.pointNumbers();
    const std::vector<float> given = far.points;
    CollisionModel3D indexed;
    indexed.finalizeIndexed(far.points.data(), numbers.data(), far.triangleCount());
    EXPECT_EQ(indexed.triangleCount(), far.triangleCount());
    Mesh moved = far;
    for (const auto& shift : {std::array<float, 3>{1003.7f, 1001.1f, 1002.9f},
                              std::array<float, 3>{-0.3f, 0.6f, 0.05f}}) {
        indexed.moveBy(shift.data());
        for (std::size_t i = 0; i < moved.points.size(); ++i) moved.points[i] -= shift[i % 3];
        const auto rebuilt = modelOf(moved);
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i <= 10; ++i) {
                for (int j = 0; j <= 10; ++j) {
                    SCOPED_TRACE(::testing::Message() << "axis " << axis << " at " << i << ", " << j);
                    const float x = moved.points[0] + i * 0.5f, y = moved.points[1] + j * 0.5f;
                    EXPECT_EQ(crossings(indexed, x, y, axis), crossings(*rebuilt, x, y, axis));
                }
            }
        }
    }
    EXPECT_EQ(far.points, given);  // the caller's points are read, never moved
}

// A triangle named again with the same points in the same order is searched once, and crossed
// where it was; named in another order it is a triangle of its own.
TEST(CollisionModel, ATriangleRepeatedCornerForCornerIsSearchedOnce)
{
    const Mesh box = testing::boxMesh({0, 0, 0}, {1, 2, 3});
    std::vector<std::uint32_t> numbers = box.pointNumbers();
    const std::vector<std::uint32_t> once = numbers;
    for (int n = 0; n < 1000; ++n) numbers.insert(numbers.end(), once.begin(), once.begin() + 6);
    numbers.insert(numbers.end(), {once[1], once[2], once[0]});  // the first one, turned
    CollisionModel3D plain, repeated;
    plain.finalizeIndexed(box.points.data(), once.data(), once.size() / 3);
    repeated.finalizeIndexed(box.points.data(), numbers.data(), numbers.size() / 3);
    EXPECT_EQ(repeated.triangleCount(), 13u);
    for (int axis = 0; axis < 3; ++axis) {
        for (float x : {0.25f, 0.5f, 0.75f}) {
            SCOPED_TRACE(::testing::Message() << "axis " << axis << " at " << x);
            EXPECT_EQ(crossings(repeated, x, x, axis), crossings(plain, x, x, axis));
        }
    }
}

}  // namespace
}  // namespace inertial
