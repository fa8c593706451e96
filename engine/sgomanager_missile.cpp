// Missile detonation: who is destroyed, who is pushed, where the explosion plays.
#include "engine/animatedsprite.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <iostream>

namespace {

const char* const EXPLOSION_TEXTURE = "test.tga";
const int EXPLOSION_GRID = 4;        // 4 × 4 frames
const float EXPLOSION_FRAME_RATE = 10;  // frames per second
const float ALONE_SIZE = 6;          // × the missile's radius
const float BOTH_SIZE = 3;           // × the other object's radius

}  // namespace

// Caution: deletes objects, so every index in `collisions` is stale afterwards; the caller stops
// answering records after this call.
void SGOManager::ExpMiss(int k, double time, double dt, bool oneStatic)
{
    const CollisionRecord& record = collisions[k];
    const int m = sgoList[record.second]->getKind() == KIND_MISSILE ? record.second : record.first;
    const int o = m == record.second ? record.first : record.second;
    SceneGraphObject* missile = sgoList[m];
    SceneGraphObject* other = sgoList[o];
    std::cout << "Missile: ";

    SbVec3f centre;
    float size = 0;
    const int otherKind = other->getKind();
    if (otherKind == KIND_CAMERA || otherKind == KIND_SCENERY) {
        // The missile explodes alone; a movable target is pushed away from it.
        std::cout << "Jen strela ";
        centre = missile->getPosition();
        size = ALONE_SIZE * missile->getRadius();
        if (!oneStatic) {
            SbVec3f d = other->getPosition() - missile->getPosition();
            if (d.length() > 0) d.normalize();
            else std::cout << "Nelze normalizovat ExpMiss" << std::endl;
            other->setVelocity(other->getVelocity() + d * missile->getRadius());
        }
        deleteObjectAt(m);
    } else {
        std::cout << "Oba ";
        if (record.contactType == 2) {
            // Half the centre distance beyond the missile, away from the target.
            centre = missile->getPosition() + (missile->getPosition() - other->getPosition()) / 2;
        } else {
            mergeContactPoints(k);
            centre = computeContactPoint(k);
        }
        size = other->getRadius() > 0 ? BOTH_SIZE * other->getRadius() : 0;
        const bool fighterHit = other == fighter;
        deleteObject(other);
        deleteObject(missile);
        if (fighterHit) fighterDestroyed = true;
        fighter = nullptr;
        for (SceneGraphObject* obj : sgoList)
            if (obj->getKind() == KIND_FIGHTER) {
                fighter = obj;
                break;
            }
        if (!fighter) controlled = nullptr;
        if (cameraControlled) controlCameraBody();
        else controlFighter();
    }
    startExplosion(centre, size, time, dt);
    std::cout << " detonated!" << std::endl;
}

void SGOManager::startExplosion(SbVec3f centre, float size, double time, double dt)
{
    for (AnimatedSprite* sprite : spriteList) {
        if (sprite->isActive()) continue;
        // A finished sprite keeps its texture, frame rate, camera and parent; the next step
        // ticks it first.
        sprite->setPosition(centre[0], centre[1], centre[2]);
        sprite->setSize(size);
        sprite->start();
        root->addChild(sprite->getGraph());
        return;
    }
    auto* sprite = new AnimatedSprite;
    sprite->setSize(size);
    sprite->setTexture(EXPLOSION_TEXTURE, EXPLOSION_GRID);
    sprite->setFrameRate(EXPLOSION_FRAME_RATE);
    sprite->setPosition(centre[0], centre[1], centre[2]);
    sprite->setCamera(camera);
    sprite->start();
    sprite->setParent(root);
    sprite->tick(time, dt);
    root->addChild(sprite->getGraph());
    spriteList.push_back(sprite);
}
