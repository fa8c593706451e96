// The pair pass: bounding-volume tests, region identifiers and the exact mesh test.
#include "engine/sgomanager.h"

#include "engine/coinmath.h"
#include "engine/lanes.h"
#include "engine/meshtree.h"
#include "engine/pairtests.h"
#include "engine/scenegraphobject.h"
#include "engine/triangleintersect.h"
#include "engine/worldbox.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// The bounding volumes one object shows in a test: its inner volume, or, on the region's side
// of a region test, its region volume. Boxes are in the body frame.
struct Volume
{
    const SceneGraphObject* object;
    float radius;
    bool region;  // the box is `regionBounds`, not `bounds`
};

Volume innerVolume(const SceneGraphObject* obj) { return {obj, obj->getRadius(), false}; }

Volume regionVolume(const SceneGraphObject* obj) { return {obj, obj->getRegionRadius(), true}; }

bool spheresOverlap(const Volume& x, const Volume& y)
{
    return spheresMeet(x.object->getPosition(), x.radius, y.object->getPosition(), y.radius);
}

// The stored boxes are compared where the objects are: each is turned and moved into the world.
bool worldBoxesOverlap(const Volume& x, const Volume& y)
{
    float bx[6];
    float by[6];
    x.object->getWorldBounds(x.region, bx);
    y.object->getWorldBounds(y.region, by);
    return boxesOverlap(bx, by);
}

bool boundsOverlap(const Volume& x, const Volume& y)
{
    return boundsTestPasses(x.object->getBoundsTest(), y.object->getBoundsTest(),
                            [&] { return spheresOverlap(x, y); }, [&] { return worldBoxesOverlap(x, y); });
}

// World-frame corners of one mesh's triangles during one exact test, each triangle placed the
// first time the walk asks for it (a large mesh crossing another touches few of its triangles).
class PlacedTriangles
{
public:
    void begin(const SceneGraphObject* obj)
    {
        // The same mesh placed as in the last test keeps the triangles placed then: a body meets
        // many others in its own pass, and a static body is met in every pass of every step.
        const SbMat& now = obj->getPlacement().getValue();
        if (obj->getSerial() == serial && local == &obj->getCollisionTriangles() &&
            local->size() == size && std::memcmp(now, place, sizeof place) == 0)
            return;
        serial = obj->getSerial();
        local = &obj->getCollisionTriangles();
        size = local->size();
        std::memcpy(place, now, sizeof place);
        const size_t count = local->size() / 3;
        if (placed.size() < count) placed.resize(count);
        if (++stamp == 0) {  // the counter wrapped: forget every stamp
            for (Placed& p : placed) p.stamp = 0;
            stamp = 1;
        }
    }

    // Placed as Coin's action places them: each corner through the row-vector matrix.
    const SbVec3f* triangle(std::uint32_t t) { return at(t).corners; }

    // Whether the world boxes of triangle t here and triangle u of `other` meet (touching
    // counts): triangles that cross share a point, which lies in both boxes.
    bool boxesMeet(std::uint32_t t, PlacedTriangles& other, std::uint32_t u)
    {
        const Placed& x = at(t);
        const Placed& y = other.at(u);
        return !anyLane((loadXYZ(y.hi) < loadXYZ(x.lo)) | (loadXYZ(y.lo) > loadXYZ(x.hi)));
    }

private:
    // One triangle in one cache line: its world corners, their box, and the test it was placed for.
    struct alignas(64) Placed
    {
        SbVec3f corners[3];
        float lo[3], hi[3];  // read four floats at a time: lo with hi[0], hi with the stamp
        std::uint32_t stamp = 0;
    };
    static_assert(sizeof(Placed) == 64, "one triangle to a cache line");

    Placed& at(std::uint32_t t)
    {
        Placed& p = placed[t];
        if (p.stamp != stamp) {
            for (int k = 0; k < 3; ++k) {
                const SbVec3f c = placePoint(place, (*local)[3 * t + k]);
                p.corners[k] = c;
                for (int axis = 0; axis < 3; ++axis) {
                    p.lo[axis] = k == 0 ? c[axis] : std::min(p.lo[axis], c[axis]);
                    p.hi[axis] = k == 0 ? c[axis] : std::max(p.hi[axis], c[axis]);
                }
            }
            p.stamp = stamp;
        }
        return p;
    }

    std::uint64_t serial = 0;  // of the object placed, 0 before the first
    const std::vector<SbVec3f>* local = nullptr;
    size_t size = 0;
    SbMat place;
    std::vector<Placed> placed;
    std::uint32_t stamp = 0;
};

// Whether the meshes of two objects may cross, judged without a walk where one of them stays
// put: the world box of the other's whole mesh must meet a leaf box of its tree, placed once
// for all the tests of its placement (a body inside a closed box is near none of its walls
// most of the time). Boxes of triangles that cross share the crossing point, so a pair that
// fails here has no crossing triangles.
bool mayCross(const SceneGraphObject* a, const SceneGraphObject* b)
{
    if (!a->isStatic() && !b->isStatic()) return true;
    const SceneGraphObject* still = a->isStatic() ? a : b;
    const SceneGraphObject* other = a->isStatic() ? b : a;
    float box[6];
    const std::vector<float>& leaves = still->getWorldNodeBoxes();
    if (leaves.empty() || !placeRootBox(other->getCollisionTree(), other->getPlacement(), box)) return true;
    return leafBoxMeets(still->getCollisionTree(), leaves, box);
}

// A mesh-contact record for the pair, not found yet: the exact test fills it.
CollisionRecord newMeshContact(int first, int second)
{
    CollisionRecord record;
    record.contactType = 1;
    record.first = first;
    record.second = second;
    return record;
}

}  // namespace

void SGOManager::detectCollisions(SceneGraphObject* obj, int next)
{
    detectCollisions(obj, next, false);
}

void SGOManager::detectCollisions(SceneGraphObject* obj, int next, bool asleepOnly)
{
    const int i = next - 1;
    if (passVolumesCurrent) {
        passInStep(obj, i, asleepOnly);
        return;
    }
    // Contact rule for a pair whose bounding volumes overlap: two ball-contact objects are
    // answered as spheres at once; anything with a mesh side goes to the exact test.
    auto contact = [this, i, obj](int j, const SceneGraphObject* other) {
        contactOf(i, j, obj->getContactTest(), other->getContactTest());
    };

    // Every other object, earlier ones included, in list order; the list does not change during
    // the pass.
    for (int j = 0; j < static_cast<int>(sgoList.size()); ++j) {
        if (j == i || (asleepOnly && !isAsleep(j))) continue;
        SceneGraphObject* other = sgoList[j];
        if (!ignoredPairs.empty() && launchedTogether(obj, other)) continue;
        // Two objects that cannot move cannot meet: both static, or one static and one asleep
        // (an asleep object has no pass of its own).
        if (obj->isStatic() && (other->isStatic() || isAsleep(j))) continue;

        if (obj->isRegion() && other->isRegion()) {
            if (boundsOverlap(innerVolume(obj), innerVolume(other))) contact(j, other);
        } else if (obj->isRegion() || other->isRegion()) {
            // An object inside a region's volume joins the region for the rest of the step;
            // the camera body never does.
            SceneGraphObject* region = obj->isRegion() ? obj : other;
            SceneGraphObject* body = obj->isRegion() ? other : obj;
            if (boundsOverlap(regionVolume(region), innerVolume(body)) &&
                region->getKind() != KIND_CAMERA && body->getKind() != KIND_CAMERA &&
                region->regionIdCount() > 0)
                body->addRegionId(region->regionId(0));
        }

        if (shareRegionId(obj, other) && boundsOverlap(innerVolume(obj), innerVolume(other)))
            contact(j, other);
    }
}

void SGOManager::contactOf(int i, int j, int contactTestI, int contactTestJ)
{
    if (contactTestI == 2 && contactTestJ == 2) {
        CollisionRecord record;
        record.found = true;
        record.contactType = 2;
        record.first = i;
        record.second = j;
        collisions.push_back(record);
    } else {
        testIntersection(i, j);
    }
}

void SGOManager::testIntersection(int first, int second)
{
    SceneGraphObject* a = sgoList[first];
    SceneGraphObject* b = sgoList[second];

    // Coin's action reports a pair with the triangle of the mesh with fewer triangles first (of
    // `second` on a tie), in that mesh's order; the pairs are handed on the same way, so that
    // each pair's points and fallback corner are the action's.
    const MeshTree& treeA = a->getCollisionTree();
    const MeshTree& treeB = b->getCollisionTree();
    const bool aLeads = treeA.order.size() < treeB.order.size();
    thread_local PlacedTriangles placedA, placedB;
    bool placing = false;  // the triangles are placed once a walk reaches two leaves
    thread_local std::vector<std::pair<std::uint32_t, std::uint32_t>> crossing;
    crossing.clear();
    const bool mayWalk = passVolumesCurrent
                             ? passVolumes[first].hasShape && passVolumes[second].hasShape &&
                                   meshesMayCross(first, second)
                             : a->getCollisionShape() && b->getCollisionShape() && mayCross(a, b);
    if (mayWalk)
        walkMeshTrees(treeA, a->getPose(), treeB, b->getPose(),
                      [&](std::uint32_t i, std::uint32_t j) {
                          if (!placing) {
                              placedA.begin(a);
                              placedB.begin(b);
                              placing = true;
                          }
                          if (placedA.boxesMeet(i, placedB, j) &&
                              trianglesCross(placedA.triangle(i), placedB.triangle(j)))
                              crossing.push_back(aLeads ? std::make_pair(i, j) : std::make_pair(j, i));
                          return true;
                      });
    // Most tests find nothing: the record is made only for a pair that crosses.
    if (crossing.empty()) return;
    std::sort(crossing.begin(), crossing.end());
    collisions.push_back(newMeshContact(first, second));
    CollisionRecord& newest = collisions.back();
    // Each pair adds one triangle to either list and about two points.
    for (std::vector<SbVec3f>& list : newest.triangles) list.reserve(3 * crossing.size());
    newest.points.reserve(2 * crossing.size());
    for (const auto& pair : crossing) {
        if (aLeads)
            addTrianglePair(newest, placedA.triangle(pair.first), 0, placedB.triangle(pair.second), 1);
        else
            addTrianglePair(newest, placedB.triangle(pair.first), 1, placedA.triangle(pair.second), 0);
    }
    if (!newest.found) collisions.pop_back();
}

void SGOManager::testIntersectionWithAction(int first, int second)
{
    SceneGraphObject* a = sgoList[first];
    SceneGraphObject* b = sgoList[second];
    collisions.push_back(newMeshContact(first, second));

    auto* slotA = static_cast<SoGroup*>(collisionRoot->getChild(0));
    auto* slotB = static_cast<SoGroup*>(collisionRoot->getChild(1));
    assert(((SoGroup*)collisionRoot->getChild(0))->getNumChildren() == 0);
    assert(((SoGroup*)collisionRoot->getChild(1))->getNumChildren() == 0);

    // Each slot places one mesh where its object is. The transform nodes stay children of the
    // objects' own graphs as well. An object whose collision mesh did not load contributes no
    // shape, so nothing can intersect it.
    slotA->addChild(a->getTransform());
    if (a->getCollisionShape()) slotA->addChild(a->getCollisionShape());
    slotB->addChild(b->getTransform());
    if (b->getCollisionShape()) slotB->addChild(b->getCollisionShape());

    // intersectionCallback fills the newest record once per intersecting triangle pair.
    intersectionAction->apply(collisionRoot);

    if (!collisions.back().found) collisions.pop_back();
    slotA->removeAllChildren();
    slotB->removeAllChildren();
}
