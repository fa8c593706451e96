// The pair pass: bounding-volume tests, region identifiers and the exact mesh test.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"
#include "engine/triboxoverlap.h"
#include "engine/worldbox.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

namespace {

// The bounding volumes one object shows in a test: its inner volume, or, on the region's side
// of a region test, its region volume. Boxes are in the body frame.
struct Volume
{
    const SceneGraphObject* object;
    float radius;
    float box[6];
};

Volume innerVolume(const SceneGraphObject* obj)
{
    Volume v{obj, obj->getRadius(), {}};
    for (int i = 0; i < 6; ++i) v.box[i] = obj->getBound(i);
    return v;
}

Volume regionVolume(const SceneGraphObject* obj)
{
    Volume v{obj, obj->getRegionRadius(), {}};
    for (int i = 0; i < 6; ++i) v.box[i] = obj->getRegionBound(i);
    return v;
}

// Strict: spheres that only touch do not pass.
bool spheresOverlap(const Volume& x, const Volume& y)
{
    const SbVec3f d = x.object->getPosition() - y.object->getPosition();
    const float r = x.radius + y.radius;
    return r * r > d.dot(d);
}

// The stored boxes are compared where the objects are: each is turned and moved into the world.
bool worldBoxesOverlap(const Volume& x, const Volume& y)
{
    float bx[6];
    float by[6];
    worldBox(x.box, x.object->getOrientation(), x.object->getPosition(), bx);
    worldBox(y.box, y.object->getOrientation(), y.object->getPosition(), by);
    return boxesOverlap(bx, by);
}

// Both sphere-tested: the spheres decide; both box-tested: the boxes; mixed: both must pass.
bool boundsOverlap(const Volume& x, const Volume& y)
{
    const int tx = x.object->getBoundsTest();
    const int ty = y.object->getBoundsTest();
    if (tx == 1 && ty == 1) return spheresOverlap(x, y);
    if (tx == 2 && ty == 2) return worldBoxesOverlap(x, y);
    return spheresOverlap(x, y) && worldBoxesOverlap(x, y);
}

bool shareRegionId(const SceneGraphObject* p, const SceneGraphObject* q)
{
    for (int a = 0; a < p->regionIdCount(); ++a)
        for (int b = 0; b < q->regionIdCount(); ++b)
            if (p->regionId(a) == q->regionId(b)) return true;
    return false;
}

// World-frame corners of an object's collision triangles, placed by its transform node.
void worldCorners(const SceneGraphObject* obj, std::vector<SbVec3f>& out)
{
    const SbMatrix& m = obj->getTransform()->matrix.getValue();
    const std::vector<SbVec3f>& local = obj->getCollisionTriangles();
    out.resize(local.size());
    for (size_t k = 0; k < local.size(); ++k) m.multVecMatrix(local[k], out[k]);
}

void grow(float box[6], const SbVec3f& p)
{
    for (int axis = 0; axis < 3; ++axis) {
        box[axis] = std::min(box[axis], p[axis]);
        box[3 + axis] = std::max(box[3 + axis], p[axis]);
    }
}

const float EMPTY_BOX[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};

// Inclusive overlap: touching counts.
bool boxesMeet(const float x[6], const float y[6])
{
    for (int axis = 0; axis < 3; ++axis)
        if (y[3 + axis] < x[axis] || y[axis] > x[3 + axis]) return false;
    return true;
}

// True when some triangle of `corners` reaches into `region`.
bool anyTriangleMeets(const std::vector<SbVec3f>& corners, const float region[6])
{
    for (size_t k = 0; k + 2 < corners.size(); k += 3)
        if (triangleMeetsBox(corners[k], corners[k + 1], corners[k + 2], region)) return true;
    return false;
}

// Whether two meshes can intersect at all. Two crossing triangles share a point, which lies in
// both meshes' boxes and in each of the two triangles: when no triangle of one mesh reaches
// into the common part of the two boxes, the exact test cannot find anything. A body
// floating inside a hollow cage is the common case: its box meets none of the walls. The
// common part is widened a little for the rounding of Coin's own transforms.
bool meshesMayMeet(const SceneGraphObject* a, const SceneGraphObject* b)
{
    thread_local std::vector<SbVec3f> cornersA, cornersB;
    worldCorners(a, cornersA);
    worldCorners(b, cornersB);
    float boxA[6], boxB[6];
    std::copy(EMPTY_BOX, EMPTY_BOX + 6, boxA);
    std::copy(EMPTY_BOX, EMPTY_BOX + 6, boxB);
    for (const SbVec3f& p : cornersA) grow(boxA, p);
    for (const SbVec3f& p : cornersB) grow(boxB, p);
    if (!boxesMeet(boxA, boxB)) return false;
    float common[6];
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = std::max(boxA[axis], boxB[axis]);
        const float hi = std::min(boxA[3 + axis], boxB[3 + axis]);
        const float slack = 1e-5f * (std::fabs(lo) + std::fabs(hi)) + 1e-6f;
        common[axis] = lo - slack;
        common[3 + axis] = hi + slack;
    }
    return anyTriangleMeets(cornersA, common) && anyTriangleMeets(cornersB, common);
}

}  // namespace

void SGOManager::detectCollisions(SceneGraphObject* obj, int next)
{
    const int i = next - 1;
    // Contact rule for a pair whose bounding volumes overlap: two ball-contact objects are
    // answered as spheres at once; anything with a mesh side goes to the exact test.
    auto contact = [this, i, obj](int j, const SceneGraphObject* other) {
        if (obj->getContactTest() == 2 && other->getContactTest() == 2) {
            CollisionRecord record;
            record.found = true;
            record.contactType = 2;
            record.first = i;
            record.second = j;
            collisions.push_back(record);
        } else {
            testIntersection(i, j);
        }
    };

    // Every other object, earlier ones included; the list does not change during the pass.
    for (int j = 0; j < static_cast<int>(sgoList.size()); ++j) {
        if (j == i) continue;
        SceneGraphObject* other = sgoList[j];
        if (obj->isStatic() && other->isStatic()) continue;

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

void SGOManager::testIntersection(int first, int second)
{
    SceneGraphObject* a = sgoList[first];
    SceneGraphObject* b = sgoList[second];

    CollisionRecord record;
    record.contactType = 1;
    record.first = first;
    record.second = second;
    collisions.push_back(record);

    // Coin's action costs about 100 µs a call even for meshes far apart; a pair that cannot
    // meet is settled without it, with the same outcome: no record.
    if (!a->getCollisionShape() || !b->getCollisionShape() || !meshesMayMeet(a, b)) {
        collisions.pop_back();
        return;
    }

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
