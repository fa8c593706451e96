// Contact geometry: intersection points of triangle pairs, merge, duplicates and the normal.
#include "engine/sgomanager.h"

#include "collision_fixtures.h"

#include <Inventor/SoPath.h>
#include <Inventor/nodes/SoGroup.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Points = std::vector<SbVec3f>;

void expectPoints(const Points& actual, const Points& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[i][c], expected[i][c], 1e-5) << "point " << i;
}

void expectVector(const SbVec3f& actual, const SbVec3f& expected)
{
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[c], expected[c], 1e-6) << "component " << c;
}

// Two triangles as the intersection action reports them, coming through child 0 and child 1
// of a collision root.
class TrianglePair
{
public:
    TrianglePair()
    {
        root = new SoGroup;
        root->ref();
        root->addChild(new SoGroup);
        root->addChild(new SoGroup);
        for (int i = 0; i < 2; ++i) {
            paths[i] = new SoPath(root);
            paths[i]->ref();
            paths[i]->append(i);
        }
    }
    ~TrianglePair()
    {
        for (SoPath* p : paths) p->unref();
        root->unref();
    }

    // Runs the callback on the newest record of `m` with `a` from slot `slotA`, `b` from the other.
    SoIntersectionDetectionAction::Resp report(SGOManager& m, const Points& a, const Points& b,
                                               int slotA = 0)
    {
        SoIntersectingPrimitive p1;
        SoIntersectingPrimitive p2;
        p1.path = paths[slotA];
        p2.path = paths[1 - slotA];
        p1.type = p2.type = SoIntersectingPrimitive::TRIANGLE;
        for (int c = 0; c < 3; ++c) {
            p1.vertex[c] = p1.xf_vertex[c] = a[c];
            p2.vertex[c] = p2.xf_vertex[c] = b[c];
        }
        return SGOManager::intersectionCallback(&m, &p1, &p2);
    }

private:
    SoGroup* root;
    SoPath* paths[2];
};

// Reports one pair on a fresh record and returns what the callback wrote to the console.
std::string reportOnFreshRecord(SGOManager& m, const Points& a, const Points& b)
{
    m.collisions.assign(1, CollisionRecord());
    TrianglePair pair;
    testing::internal::CaptureStdout();
    pair.report(m, a, b);
    return testing::internal::GetCapturedStdout();
}

// --- the intersection callback ----------------------------------------------------------------

// A lies in the plane z = 0 and B in the plane y = 0; their planes meet in the x axis, where A
// covers -4/3..8/7 and B covers 0..4. The intersection segment runs from the origin, where B's
// first edge pierces A, to x = 8/7, where A's second edge pierces B.
const Points CROSS_A = {SbVec3f(-2, -1, 0), SbVec3f(2, -1.5f, 0), SbVec3f(0, 2, 0)};
const Points CROSS_B = {SbVec3f(0, 0, -1), SbVec3f(0, 0, 1), SbVec3f(6, 0, 0.5f)};

TEST(IntersectionCallback, CrossingTrianglesGiveTheSegmentEndsInReverseOrder)
{
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    TrianglePair pair;
    testing::internal::CaptureStdout();
    EXPECT_EQ(pair.report(m, CROSS_A, CROSS_B), SoIntersectionDetectionAction::NEXT_PRIMITIVE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no edge is parallel to a plane";

    const CollisionRecord& r = m.collisions[0];
    EXPECT_TRUE(r.found);
    // Found first: the origin (B's edge 0); then x = 8/7 (A's edge 1).
    expectPoints(r.points, {SbVec3f(8.0f / 7, 0, 0), SbVec3f(0, 0, 0)});
    EXPECT_EQ(r.triangles[0], CROSS_A);
    EXPECT_EQ(r.triangles[1], CROSS_B);
}

TEST(IntersectionCallback, TrianglesGoToTheListOfTheSlotTheyCameThrough)
{
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    TrianglePair pair;
    pair.report(m, CROSS_A, CROSS_B, 1);  // A came through slot 1
    EXPECT_EQ(m.collisions[0].triangles[0], CROSS_B);
    EXPECT_EQ(m.collisions[0].triangles[1], CROSS_A);

    // Later pairs append to the same record.
    pair.report(m, CROSS_A, CROSS_B, 0);
    EXPECT_EQ(m.collisions[0].points.size(), 4u);
    EXPECT_EQ(m.collisions[0].triangles[0].size(), 6u);
    EXPECT_EQ(m.collisions[0].triangles[1].size(), 6u);
}

struct EdgeInPlaneCase
{
    const char* name;
    float shift;     // A is moved along x by this much
    Points points;   // expected points of the record
};

void PrintTo(const EdgeInPlaneCase& c, std::ostream* out) { *out << c.name; }

using EdgeInPlane = ::testing::TestWithParam<EdgeInPlaneCase>;

// B lies in the plane z = 0; A stands upright in the plane y = 0 with its first edge lying in
// B's plane. Both end points of that edge meet B's plane exactly at the end of an edge, which
// never counts; the edge's midpoint counts only inside B.
TEST_P(EdgeInPlane, CollectsTheMidpointOnlyInsideTheOtherTriangle)
{
    const EdgeInPlaneCase& c = GetParam();
    const Points b = {SbVec3f(-2, -2, 0), SbVec3f(2, -2, 0), SbVec3f(0, 2, 0)};
    const Points a = {SbVec3f(c.shift - 0.5f, 0, 0), SbVec3f(c.shift + 0.5f, 0, 0),
                      SbVec3f(c.shift, 0, 1)};
    SGOManager m;
    const std::string out = reportOnFreshRecord(m, a, b);
    EXPECT_NE(out.find("rovnobezny "), std::string::npos);
    EXPECT_EQ(out.find('\n'), std::string::npos) << "written without a line break";
    EXPECT_TRUE(m.collisions[0].found);
    expectPoints(m.collisions[0].points, c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EdgeInPlane,
    ::testing::Values(EdgeInPlaneCase{"midpoint_inside", 0, {SbVec3f(0, 0, 0)}},
                      // Nothing collected: corner a1 stands in for the contact.
                      EdgeInPlaneCase{"midpoint_outside", 5, {SbVec3f(5.5f, 0, 0)}}),
    fixtures::caseName<EdgeInPlaneCase>);

TEST(IntersectionCallback, FallbackCornerOnlyWhileTheRecordHasNoPoint)
{
    // Parallel planes a small distance apart: no edge meets the other plane.
    const Points a = {SbVec3f(0, 0, 0), SbVec3f(1, 0, 0), SbVec3f(0, 1, 0)};
    const Points b = {SbVec3f(0, 0, 0.1f), SbVec3f(1, 0, 0.1f), SbVec3f(0, 1, 0.1f)};
    SGOManager m;
    reportOnFreshRecord(m, a, b);
    expectPoints(m.collisions[0].points, {a[1]});

    TrianglePair pair;
    testing::internal::CaptureStdout();
    pair.report(m, a, b);
    testing::internal::GetCapturedStdout();
    SCOPED_TRACE("the record already has a point");
    expectPoints(m.collisions[0].points, {a[1]});
}

struct InsideCase
{
    const char* name;
    SbVec3f point;
    bool inside;
};

void PrintTo(const InsideCase& c, std::ostream* out) { *out << c.name; }

using InsideTriangle = ::testing::TestWithParam<InsideCase>;

TEST_P(InsideTriangle, AnglesAroundThePointMakeAFullTurn)
{
    const Points t = {SbVec3f(0, 0, 0), SbVec3f(3, 0, 0), SbVec3f(0, 3, 0)};
    const SbVec3f x = GetParam().point;
    EXPECT_EQ(SGOManager::insideTriangle(t[0] - x, t[1] - x, t[2] - x), GetParam().inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsideTriangle,
    ::testing::Values(InsideCase{"centroid", SbVec3f(1, 1, 0), true},
                      InsideCase{"near_a_corner", SbVec3f(0.01f, 0.01f, 0), true},
                      InsideCase{"just_outside_the_long_edge", SbVec3f(1.55f, 1.55f, 0), false},
                      InsideCase{"far_outside", SbVec3f(-5, 2, 0), false},
                      InsideCase{"above_the_plane", SbVec3f(1, 1, 0.5f), false}),
    fixtures::caseName<InsideCase>);

// --- merge and contact point ------------------------------------------------------------------

struct MergeCase
{
    const char* name;
    Points before;
    Points after;
};

void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

using MergeContactPoints = ::testing::TestWithParam<MergeCase>;

const SbVec3f P(1, 2, 3);
const SbVec3f Q(4, 0, 0);
const SbVec3f NEAR_P(1.0009f, 2, 3);  // squared distance 8.1e-7, within the tolerance 1e-6
const SbVec3f OFF_P(1.0011f, 2, 3);   // squared distance 1.21e-6, outside it

TEST_P(MergeContactPoints, KeepsPointsThatALaterPointRepeats)
{
    const MergeCase& c = GetParam();
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    m.collisions[0].points = c.before;
    testing::internal::CaptureStdout();
    m.mergeContactPoints(0);
    const std::string out = testing::internal::GetCapturedStdout();
    std::string markers;
    for (size_t i = 0; i < c.before.size(); ++i) markers += "in";
    EXPECT_EQ(out, "work " + std::to_string(c.before.size()) + "\n" + markers);
    expectPoints(m.collisions[0].points, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MergeContactPoints,
    ::testing::Values(MergeCase{"repeat_kept_once", {P, Q, NEAR_P}, {P}},
                      MergeCase{"no_repeat_keeps_the_first", {P, Q}, {P}},
                      MergeCase{"repeat_beyond_tolerance", {Q, P, OFF_P}, {Q}},
                      MergeCase{"two_repeats_in_order", {Q, P, Q, NEAR_P, P}, {Q, P, NEAR_P}},
                      MergeCase{"single_point", {Q}, {Q}}),
    fixtures::caseName<MergeCase>);

TEST(ContactPoint, IsTheMeanOfThePoints)
{
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    m.collisions[0].points = {SbVec3f(0, 0, 0), SbVec3f(2, 0, 0), SbVec3f(1, 3, -3)};
    expectVector(m.computeContactPoint(0), SbVec3f(1, 1, -1));
    expectVector(m.collisions[0].point, SbVec3f(1, 1, -1));
}

// --- duplicate triangles ----------------------------------------------------------------------

TEST(RemoveDuplicateTriangles, KeepsTheFirstCopyWhateverTheCornerOrder)
{
    const SbVec3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    CollisionRecord& r = m.collisions[0];
    r.triangles[0] = {a, b, c, a, b, d, c, a, b, b, c, a};  // abc, abd, then abc twice reordered
    r.triangles[1] = {d, c, b, b, c, d};
    m.removeDuplicateTriangles(0);
    EXPECT_EQ(r.triangles[0], (Points{a, b, c, a, b, d}));
    EXPECT_EQ(r.triangles[1], (Points{d, c, b}));
}

TEST(RemoveDuplicateTriangles, SharedCornersAreNotEnough)
{
    const SbVec3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
    SGOManager m;
    m.collisions.assign(1, CollisionRecord());
    m.collisions[0].triangles[0] = {a, b, c, b, d, c};  // two triangles of one quad
    m.removeDuplicateTriangles(0);
    EXPECT_EQ(m.collisions[0].triangles[0].size(), 6u);
}

// --- the normal -------------------------------------------------------------------------------

// Triangles with outward normals +y and +x (counter-clockwise seen from outside).
const Points UP = {SbVec3f(0, 0, 0), SbVec3f(0, 0, 1), SbVec3f(1, 0, 0)};
const Points UP2 = {SbVec3f(5, 0, 0), SbVec3f(5, 0, 1), SbVec3f(6, 0, 0)};
const Points SIDE = {SbVec3f(0, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)};
const Points SIDE2 = {SbVec3f(0, 5, 0), SbVec3f(0, 6, 0), SbVec3f(0, 5, 1)};

Points join(const Points& x, const Points& y)
{
    Points out = x;
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

struct NormalCase
{
    const char* name;
    Points first, second;   // triangle lists 0 and 1
    bool firstStatic, secondStatic;
    SbVec3f normal;
};

void PrintTo(const NormalCase& c, std::ostream* out) { *out << c.name; }

using ComputeNormal = ::testing::TestWithParam<NormalCase>;

TEST_P(ComputeNormal, AveragesOneSidesTrianglesAndPointsFromFirstToSecond)
{
    const NormalCase& c = GetParam();
    SGOManager m;
    for (bool fixed : {c.firstStatic, c.secondStatic}) {
        auto* obj = new SceneGraphObject;
        obj->setStatic(fixed);
        m.addObject(obj);
    }
    m.collisions.assign(1, CollisionRecord());
    m.collisions[0].first = 0;
    m.collisions[0].second = 1;
    m.collisions[0].triangles[0] = c.first;
    m.collisions[0].triangles[1] = c.second;
    testing::internal::CaptureStdout();
    m.computeNormal(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expectVector(m.collisions[0].normal, c.normal);
    m.deleteAllObjects();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeNormal,
    ::testing::Values(
        NormalCase{"first_has_fewer", UP, join(SIDE, SIDE2), false, false, SbVec3f(0, 1, 0)},
        NormalCase{"second_has_fewer", join(UP, UP2), SIDE, false, false, SbVec3f(-1, 0, 0)},
        NormalCase{"tie_takes_first", UP, SIDE, false, false, SbVec3f(0, 1, 0)},
        NormalCase{"static_first_wins", join(UP, UP2), SIDE, true, false, SbVec3f(0, 1, 0)},
        NormalCase{"static_second_wins", UP, join(SIDE, SIDE2), false, true, SbVec3f(-1, 0, 0)},
        NormalCase{"mixed_normals_average", join(UP, SIDE), join(join(UP, UP2), SIDE2), false,
                   false, SbVec3f(0.70710678f, 0.70710678f, 0)}),
    fixtures::caseName<NormalCase>);

TEST(ComputeNormalDegenerate, ReportsZeroLengthNormalsAndGoesOn)
{
    SGOManager m;
    m.addObject(new SceneGraphObject);
    m.addObject(new SceneGraphObject);
    m.collisions.assign(1, CollisionRecord());
    m.collisions[0].first = 0;
    m.collisions[0].second = 1;
    const SbVec3f p(1, 1, 1);
    m.collisions[0].triangles[0] = join({p, p, p}, UP);  // a degenerate triangle, then UP
    m.collisions[0].triangles[1] = join(UP, UP2);

    testing::internal::CaptureStdout();
    m.computeNormal(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nelze normalizovat computeNormal\n");
    expectVector(m.collisions[0].normal, SbVec3f(0, 1, 0));

    m.collisions[0].triangles[0].clear();  // now list 0 is the shorter one, and empty
    testing::internal::CaptureStdout();
    m.computeNormal(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Nelze normalizovat computeNormal\n");
    expectVector(m.collisions[0].normal, SbVec3f(0, 0, 0));
    m.deleteAllObjects();
}

// A cube sunk a little into a static floor, through the real exact test: the normal is the
// floor's upward surface normal when the floor is `first`, and points down when it is `second`.
TEST(ComputeNormalOnMeshes, FloorNormalPointsFromFirstToSecond)
{
    for (bool floorFirst : {true, false}) {
        SCOPED_TRACE(floorFirst ? "floor first" : "floor second");
        SGOManager m;
        const SbVec3f lo(-10, -1, -10), hi(10, 0, 10);
        SceneGraphObject* floor = fixtures::makeBody(fixtures::makeBoxMesh(lo, hi), lo, hi);
        floor->setStatic(true);
        const SbVec3f one(1, 1, 1);
        SceneGraphObject* cube = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
        cube->setPosition(0.3f, 0.95f, -0.2f);
        m.addObject(floorFirst ? floor : cube);
        m.addObject(floorFirst ? cube : floor);

        testing::internal::CaptureStdout();
        m.testIntersection(0, 1);
        ASSERT_EQ(m.collisions.size(), 1u);
        m.removeDuplicateTriangles(0);
        m.computeNormal(0);
        testing::internal::GetCapturedStdout();
        expectVector(m.collisions[0].normal, SbVec3f(0, floorFirst ? 1.0f : -1.0f, 0));
        m.deleteAllObjects();
    }
}

}  // namespace
