// The pair pass: bounding tests, shape rule, region identifiers, contact rule and the exact test.
#include "engine/sgomanager.h"

#include "collision_fixtures.h"

#include <Inventor/nodes/SoMatrixTransform.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <vector>

namespace {

const float QUARTER_TURN = 1.5707964f;

// A body without a mesh that is answered as a ball: records are made without an exact test.
SceneGraphObject* ball(SGOManager& m, SbVec3f position, float radius, int boundsTest = 1)
{
    auto* obj = new SceneGraphObject;
    obj->setBoundsTest(boundsTest);
    obj->setContactTest(2);
    obj->setRadius(radius);
    obj->setPosition(position);
    obj->resetRegionIds();  // as every step starts
    m.addObject(obj);
    return obj;
}

std::vector<int> partners(const SGOManager& m)
{
    std::vector<int> out;
    for (const CollisionRecord& r : m.collisions) out.push_back(r.second);
    return out;
}

std::vector<int> regionIds(const SceneGraphObject* obj)
{
    std::vector<int> out;
    for (int i = 0; i < obj->regionIdCount(); ++i) out.push_back(obj->regionId(i));
    return out;
}

void expectRecord(const CollisionRecord& r, int contactType, int first, int second)
{
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.contactType, contactType);
    EXPECT_EQ(r.first, first);
    EXPECT_EQ(r.second, second);
}

class DetectionTest : public ::testing::Test
{
protected:
    ~DetectionTest() override { m.deleteAllObjects(); }
    SGOManager m;
};

// --- bounding tests and the shape rule --------------------------------------------------------

struct BoundsCase
{
    const char* name;
    int testA, testB;      // boundsTest: 1 sphere, 2 box
    float radiusA, radiusB;
    SbVec3f halfA;         // A's stored box is centred, of these half edges; B's half edge is 0.5
    float turnA;           // A's orientation: this angle about z
    SbVec3f positionB;     // A stands at the origin
    bool overlap;
};

void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

class BoundsTest : public DetectionTest, public ::testing::WithParamInterface<BoundsCase>
{
};

TEST_P(BoundsTest, DecidesWhetherAContactIsRecorded)
{
    const BoundsCase& c = GetParam();
    SceneGraphObject* a = ball(m, SbVec3f(0, 0, 0), c.radiusA, c.testA);
    a->setBounds(-c.halfA[0], -c.halfA[1], -c.halfA[2], c.halfA[0], c.halfA[1], c.halfA[2]);
    a->setOrientation(SbVec3f(0, 0, 1), c.turnA);
    SceneGraphObject* b = ball(m, c.positionB, c.radiusB, c.testB);
    b->setBounds(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

    m.detectCollisions(a, 1);
    ASSERT_EQ(m.collisions.size(), c.overlap ? 1u : 0u);
    if (c.overlap) {
        const CollisionRecord& r = m.collisions[0];
        expectRecord(r, 2, 0, 1);
        EXPECT_TRUE(r.points.empty());
        EXPECT_TRUE(r.triangles[0].empty() && r.triangles[1].empty());
    }
}

const SbVec3f BAR_BOX(3, 0.5f, 0.5f);  // a bar along x
const SbVec3f UNIT_BOX(1, 1, 1);
const SbVec3f TINY_BOX(0.1f, 0.1f, 0.1f);

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundsTest,
    ::testing::Values(
        // Spheres of radii 1 and 2: strictly closer than 3.
        BoundsCase{"spheres_closer", 1, 1, 1, 2, UNIT_BOX, 0, SbVec3f(2.9f, 0, 0), true},
        BoundsCase{"spheres_touching", 1, 1, 1, 2, UNIT_BOX, 0, SbVec3f(3, 0, 0), false},
        BoundsCase{"spheres_apart", 1, 1, 1, 2, UNIT_BOX, 0, SbVec3f(0, 3.1f, 0), false},
        // Boxes, compared where the objects stand and as they are turned.
        BoundsCase{"boxes_overlap", 2, 2, 1, 1, BAR_BOX, 0, SbVec3f(0, 0.9f, 0), true},
        BoundsCase{"boxes_touch_in_y", 2, 2, 1, 1, BAR_BOX, 0, SbVec3f(0, 1, 0), false},
        BoundsCase{"boxes_touch_in_x", 2, 2, 1, 1, BAR_BOX, 0, SbVec3f(3.5f, 0, 0), false},
        BoundsCase{"boxes_overlap_in_x", 2, 2, 1, 1, BAR_BOX, 0, SbVec3f(3.4f, 0, 0), true},
        BoundsCase{"stored_boxes_overlap_far_apart", 2, 2, 1, 1, BAR_BOX, 0, SbVec3f(100, 0, 0),
                   false},
        BoundsCase{"bar_turned_upright_reaches_up", 2, 2, 1, 1, BAR_BOX, QUARTER_TURN,
                   SbVec3f(0, 2, 0), true},
        BoundsCase{"bar_turned_upright_leaves_side", 2, 2, 1, 1, BAR_BOX, QUARTER_TURN,
                   SbVec3f(3.4f, 0, 0), false},
        // Turned by 45 degrees the bar's box reaches x = 3.5 / sqrt(2) = 2.475.
        BoundsCase{"bar_turned_diagonal_inside", 2, 2, 1, 1, BAR_BOX, QUARTER_TURN / 2,
                   SbVec3f(2.9f, 0, 0), true},
        BoundsCase{"bar_turned_diagonal_outside", 2, 2, 1, 1, BAR_BOX, QUARTER_TURN / 2,
                   SbVec3f(3.0f, 0, 0), false},
        // Sphere against box: both tests must pass.
        BoundsCase{"mixed_both_pass", 1, 2, 1, 1, UNIT_BOX, 0, SbVec3f(1.4f, 0, 0), true},
        BoundsCase{"mixed_spheres_fail", 1, 2, 0.2f, 0.2f, UNIT_BOX, 0, SbVec3f(1.4f, 0, 0), false},
        BoundsCase{"mixed_boxes_fail", 2, 1, 1, 1, TINY_BOX, 0, SbVec3f(1.4f, 0, 0), false}),
    fixtures::caseName<BoundsCase>);

// --- pairs, order and regions -----------------------------------------------------------------

TEST_F(DetectionTest, TestsEveryOtherObjectInIndexOrderEarlierOnesIncluded)
{
    ball(m, SbVec3f(0, 0, 0), 1);
    ball(m, SbVec3f(0.5f, 0, 0), 1);
    SceneGraphObject* p = ball(m, SbVec3f(1, 0, 0), 1);
    ball(m, SbVec3f(50, 0, 0), 1);  // too far
    ball(m, SbVec3f(1.5f, 0, 0), 1);

    m.detectCollisions(p, 3);
    EXPECT_EQ(partners(m), (std::vector<int>{0, 1, 4}));
    for (const CollisionRecord& r : m.collisions) EXPECT_EQ(r.first, 2);
}

TEST_F(DetectionTest, TwoStaticObjectsAreNeverTested)
{
    SceneGraphObject* a = ball(m, SbVec3f(0, 0, 0), 1);
    SceneGraphObject* b = ball(m, SbVec3f(0.5f, 0, 0), 1);
    SceneGraphObject* c = ball(m, SbVec3f(-0.5f, 0, 0), 1);
    a->setStatic(true);
    b->setStatic(true);
    // Regions of one identifier too: static pairs are skipped before anything else.
    a->setRegion(true);
    b->setRegion(true);
    a->setId(3);
    b->setId(3);

    m.detectCollisions(a, 1);
    EXPECT_EQ(partners(m), (std::vector<int>{2})) << "only the moving partner";
    EXPECT_EQ(regionIds(c), (std::vector<int>{-1, 3}));
}

TEST_F(DetectionTest, TwoRegionsSharingAnIdentifierGiveTheRegionRecordFirst)
{
    SceneGraphObject* a = ball(m, SbVec3f(0, 0, 0), 1);
    SceneGraphObject* b = ball(m, SbVec3f(0.5f, 0, 0), 1);
    for (SceneGraphObject* r : {a, b}) {
        r->setRegion(true);
        r->setId(4);
    }
    m.detectCollisions(a, 1);
    EXPECT_EQ(partners(m), (std::vector<int>{1, 1}));

    // Regions of different identifiers meet only through their inner volumes.
    m.collisions.clear();
    b->setId(5);
    m.detectCollisions(a, 1);
    EXPECT_EQ(partners(m), (std::vector<int>{1}));
}

TEST_F(DetectionTest, ObjectsCollectTheIdentifiersOfRegionsTheyEnterForOneStep)
{
    // A region whose region sphere (10) is much larger than its inner sphere (1).
    SceneGraphObject* region = ball(m, SbVec3f(0, 0, 0), 1);
    region->setRegion(true);
    region->setStatic(true);
    region->setRegionRadius(10);
    region->setId(7);
    SceneGraphObject* body = ball(m, SbVec3f(5, 0, 0), 1);

    // Inside the region sphere, outside the inner one: the identifier, but no contact.
    m.stepObjects(0, 0);
    EXPECT_EQ(regionIds(body), (std::vector<int>{-1, 7}));
    m.detectCollisions(body, 2);
    EXPECT_TRUE(m.collisions.empty());
    EXPECT_EQ(regionIds(body), (std::vector<int>{-1, 7, 7})) << "collected again, duplicates kept";

    // Within the inner sphere the shared identifier leads to the inner test and a contact.
    body->setPosition(1.5f, 0, 0);
    m.detectCollisions(body, 2);
    EXPECT_EQ(partners(m), (std::vector<int>{0}));
    m.collisions.clear();

    // The next step starts from -1 again; outside the region nothing is collected.
    body->setPosition(50, 0, 0);
    m.stepObjects(0, 0);
    EXPECT_EQ(regionIds(body), (std::vector<int>{-1}));
    EXPECT_EQ(regionIds(region), (std::vector<int>{7}));
}

TEST_F(DetectionTest, RegionIdentifiersGateTheInnerTest)
{
    // Without the region's identifier a non-region body is not tested against the region's
    // inner volume, however much they overlap.
    SceneGraphObject* region = ball(m, SbVec3f(0, 0, 0), 5);
    region->setRegion(true);
    region->setRegionRadius(0.1f);  // the region volume is out of reach
    region->setId(7);
    SceneGraphObject* body = ball(m, SbVec3f(2, 0, 0), 1);
    m.detectCollisions(body, 2);
    EXPECT_TRUE(m.collisions.empty());
    EXPECT_EQ(regionIds(body), (std::vector<int>{-1}));
}

TEST_F(DetectionTest, CameraBodyIsNeverTestedAgainstRegions)
{
    SceneGraphObject* region = ball(m, SbVec3f(0, 0, 0), 5);
    region->setRegion(true);
    region->setRegionRadius(10);
    region->setId(7);
    SceneGraphObject* camera = ball(m, SbVec3f(1, 0, 0), 1);
    camera->setKind(KIND_CAMERA);
    ball(m, SbVec3f(2, 0, 0), 1);

    // The region's own pass: the ordinary body joins it and touches it, the camera does neither.
    m.detectCollisions(region, 1);
    EXPECT_EQ(partners(m), (std::vector<int>{2}));
    EXPECT_EQ(regionIds(camera), (std::vector<int>{-1}));
    m.collisions.clear();

    // The camera's pass: only the ordinary body.
    m.detectCollisions(camera, 2);
    EXPECT_EQ(regionIds(camera), (std::vector<int>{-1}));
    EXPECT_EQ(partners(m), (std::vector<int>{2}));
    EXPECT_EQ(m.collisions[0].first, 1);
}

// --- the exact test ---------------------------------------------------------------------------

struct ExactCase
{
    const char* name;
    SbVec3f positionB;
    float halfEdgeB;
    bool contact;
};

void PrintTo(const ExactCase& c, std::ostream* out) { *out << c.name; }

class ExactTest : public DetectionTest, public ::testing::WithParamInterface<ExactCase>
{
};

TEST_P(ExactTest, KeepsARecordOnlyWhenTrianglesIntersect)
{
    const ExactCase& c = GetParam();
    const SbVec3f one(1, 1, 1);
    SceneGraphObject* a = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
    const SbVec3f h = c.halfEdgeB * one;
    SceneGraphObject* b = fixtures::makeBody(fixtures::makeBoxMesh(-h, h), -h, h);
    b->setPosition(c.positionB);
    m.addObject(a);
    m.addObject(b);
    const int refsA = a->getTransform()->getRefCount();
    const int refsB = b->getCollisionShape()->getRefCount();

    testing::internal::CaptureStdout();
    m.testIntersection(0, 1);
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(m.collisions.size(), c.contact ? 1u : 0u);
    if (c.contact) {
        const CollisionRecord& r = m.collisions[0];
        expectRecord(r, 1, 0, 1);
        EXPECT_FALSE(r.points.empty());
        EXPECT_FALSE(r.triangles[0].empty());
        EXPECT_FALSE(r.triangles[1].empty());
        EXPECT_EQ(r.triangles[0].size() % 3, 0u);
        // Each list holds only its own object's corners: A's lie on |x|, |y| or |z| = 1.
        for (const SbVec3f& p : r.triangles[0])
            EXPECT_FLOAT_EQ(std::fmax(std::fabs(p[0]), std::fmax(std::fabs(p[1]), std::fabs(p[2]))),
                            1.0f);
    }
    // The collision root lets go of both objects' nodes again.
    EXPECT_EQ(a->getTransform()->getRefCount(), refsA);
    EXPECT_EQ(b->getCollisionShape()->getRefCount(), refsB);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExactTest,
    ::testing::Values(ExactCase{"corner_overlap", SbVec3f(1.6f, 1.7f, 1.8f), 1, true},
                      ExactCase{"faces_touching", SbVec3f(2, 0.3f, 0.2f), 1, false},
                      ExactCase{"apart", SbVec3f(5, 0, 0), 1, false},
                      ExactCase{"nested_without_crossing", SbVec3f(0, 0, 0), 0.5f, false}),
    fixtures::caseName<ExactCase>);

TEST_F(DetectionTest, TheExactTestSeesAMeshThatReplacedAnotherInPlace)
{
    // The test keeps the triangles it placed for a mesh met again where it was; a body given
    // another collision mesh of as many triangles, without moving, must be tested with that one:
    // its record is the one a fresh pair of bodies with that mesh gives.
    const SbVec3f one(1, 1, 1);
    const SbVec3f at(1.6f, 1.7f, 1.8f);
    const SbVec3f offsets[] = {SbVec3f(0, 0, 0), SbVec3f(-0.3f, 0.2f, 0), SbVec3f(0, 0, 0)};
    auto record = [](SGOManager& manager) {
        manager.testIntersection(1, 0);
        std::vector<SbVec3f> points;
        if (!manager.collisions.empty()) points = manager.collisions[0].points;
        manager.collisions.clear();
        return points;
    };
    testing::internal::CaptureStdout();
    std::vector<std::vector<SbVec3f>> expected;
    for (const SbVec3f& offset : offsets) {
        SGOManager fresh;
        fresh.addObject(fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one));
        SceneGraphObject* b = fixtures::makeBody(fixtures::makeBoxMesh(offset - one, offset + one), -one, one);
        b->setPosition(at);
        fresh.addObject(b);
        expected.push_back(record(fresh));
        ASSERT_FALSE(expected.back().empty());
    }
    ASSERT_NE(expected[0], expected[1]);
    // One pair, B's mesh replaced between the tests and nothing else tested in between.
    m.addObject(fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one));
    SceneGraphObject* b = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
    b->setPosition(at);
    m.addObject(b);
    for (int k = 0; k < 3; ++k) {
        b->attachShape(fixtures::makeBoxMesh(offsets[k] - one, offsets[k] + one), COLLISION_SHAPE, false);
        EXPECT_EQ(record(m), expected[k]) << "mesh " << k;
    }
    testing::internal::GetCapturedStdout();
}

TEST_F(DetectionTest, AMeshSideSendsThePairToTheExactTest)
{
    // A ball-contact body against a mesh-contact body: the meshes decide.
    const SbVec3f one(1, 1, 1);
    SceneGraphObject* a = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
    SceneGraphObject* b = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
    a->setContactTest(2);
    b->setPosition(1.5f, 1.5f, 1.5f);
    m.addObject(a);
    m.addObject(b);
    // Nested inside b's box but without crossing: boxes overlap, meshes do not.
    SceneGraphObject* c = fixtures::makeBody(fixtures::makeBoxMesh(-0.1f * one, 0.1f * one),
                                             -0.1f * one, 0.1f * one);
    c->setPosition(1.5f, 1.5f, 1.5f);
    m.addObject(c);

    testing::internal::CaptureStdout();
    m.detectCollisions(a, 1);
    m.detectCollisions(b, 2);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(m.collisions.size(), 2u);
    expectRecord(m.collisions[0], 1, 0, 1);
    expectRecord(m.collisions[1], 1, 1, 0);
}

// The pre-check that spares Coin's action for meshes that cannot meet must never hide a contact:
// over many turned, scaled and moved placements, the manager finds a contact exactly when Coin's
// action, run on its own, reports intersecting triangles.
SoIntersectionDetectionAction::Resp countPair(void* count, const SoIntersectingPrimitive*,
                                              const SoIntersectingPrimitive*)
{
    ++*static_cast<int*>(count);
    return SoIntersectionDetectionAction::NEXT_PRIMITIVE;
}

bool coinFindsContact(SceneGraphObject* a, SceneGraphObject* b)
{
    auto* scene = new SoSeparator;
    scene->ref();
    for (SceneGraphObject* obj : {a, b}) {
        auto* slot = new SoSeparator;
        slot->addChild(obj->getTransform());
        slot->addChild(obj->getCollisionShape());
        scene->addChild(slot);
    }
    int pairs = 0;
    SoIntersectionDetectionAction action;
    action.setIntersectionDetectionEpsilon(0);
    action.addIntersectionCallback(countPair, &pairs);
    action.apply(scene);
    scene->unref();
    return pairs > 0;
}

TEST_F(DetectionTest, SparingTheExactTestNeverHidesAContact)
{
    const SbVec3f one(1, 1, 1);
    SceneGraphObject* a = fixtures::makeBody(fixtures::makeBoxMesh(-one, one, true), -one, one);
    SceneGraphObject* b = fixtures::makeBody(fixtures::makeBoxMesh(-one, one), -one, one);
    a->setScale(3, 3, 3);  // a hollow cage of edge 6 around the origin
    m.addObject(a);
    m.addObject(b);
    std::srand(7);
    auto uniform = [](float lo, float hi) { return lo + (hi - lo) * (std::rand() % 10000) / 10000.0f; };
    int contacts = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const float s = uniform(0.2f, 1.2f);
        b->setScale(s, s, s);
        b->setPosition(uniform(-4, 4), uniform(-4, 4), uniform(-4, 4));
        b->setOrientation(SbVec3f(uniform(-1, 1), uniform(-1, 1), uniform(0.1f, 1)), uniform(0, 6.28f));
        b->updateTransform();
        m.collisions.clear();
        testing::internal::CaptureStdout();
        m.testIntersection(0, 1);
        testing::internal::GetCapturedStdout();
        const bool expected = coinFindsContact(a, b);
        ASSERT_EQ(!m.collisions.empty(), expected) << "trial " << trial;
        contacts += expected;
    }
    EXPECT_GT(contacts, 30);   // the placements cover both outcomes
    EXPECT_LT(contacts, 270);
}

}  // namespace
