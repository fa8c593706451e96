// The pair pass: bounding-volume tests, region identifiers and the exact mesh test.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"
#include "engine/worldbox.h"

#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cassert>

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
