// Bodies at rest. Answered one contact at a time, a body lying on another never settles
// exactly: each step gravity takes it a little way in and the next contact puts it back, and
// every such contact is reported. Once damping has taken the motion out, such a body is put to
// sleep instead, until something moves it.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"

#include <algorithm>
#include <cmath>

namespace {

// How far any point of `obj` is from where it was in the pose (`position`, `orientation`).
float distanceMoved(const SceneGraphObject* obj, const SbVec3f& position, const SbRotation& orientation)
{
    SbVec3f axis;
    float angle = 0;
    (obj->getOrientation() * orientation.inverse()).getValue(axis, angle);
    const float turn = std::min(angle, 2 * static_cast<float>(M_PI) - angle);
    return (obj->getPosition() - position).length() + std::fabs(turn) * obj->getCornerDistance();
}

}  // namespace

bool SGOManager::isAsleep(int index) const
{
    return index < static_cast<int>(rest.size()) && rest[index].asleep;
}

void SGOManager::wakeAll()
{
    rest.assign(sgoList.size(), RestWatch());
    for (size_t k = 0; k < sgoList.size(); ++k) {
        rest[k].position = sgoList[k]->getPosition();
        rest[k].orientation = sgoList[k]->getOrientation();
    }
    // After a detonation the volumes still stand for the longer list of before; the step takes
    // them all afresh next, and only those of listed objects are touched here.
    if (passVolumesCurrent)
        for (size_t k = 0; k < std::min(passVolumes.size(), sgoList.size()); ++k)
            passVolumes[k].still = sgoList[k]->isStatic();
}

void SGOManager::setGravity(float x, float y, float z)
{
    const SbVec3f g(x, y, z);
    if (g != gravity) wakeAll();
    gravity = g;
}

void SGOManager::setDamping(float d)
{
    if (d != damping) wakeAll();
    damping = d;
}

void SGOManager::keepRestWatches()
{
    if (rest.size() != sgoList.size()) {
        wakeAll();
        return;
    }
    const SbVec3f zero(0, 0, 0);
    for (size_t k = 0; k < sgoList.size(); ++k)
        if (rest[k].asleep &&
            (sgoList[k]->getVelocity() != zero || sgoList[k]->getAngularVelocity() != zero)) {
            wakeAll();
            return;
        }
}

void SGOManager::watchRest(double time, double dt)
{
    if (!(damping > 0) || !(dt > 0) || rest.size() != sgoList.size()) return;
    // A body lying on another keeps hopping by a few times what gravity moves it in a step,
    // g dt²: the contact that stops it only comes in the next step.
    const float hop = static_cast<float>(2 * gravity.length() * dt * dt);
    for (size_t k = 0; k < sgoList.size(); ++k) {
        SceneGraphObject* obj = sgoList[k];
        RestWatch& watch = rest[k];
        if (obj->isStatic() || watch.asleep) continue;
        const float tolerance = REST_SHARE * obj->getCornerDistance() + hop;
        if (!(distanceMoved(obj, watch.position, watch.orientation) <= tolerance)) {
            watch.stillFor = 0;
            watch.position = obj->getPosition();
            watch.orientation = obj->getOrientation();
            continue;
        }
        watch.stillFor += dt;
        if (watch.stillFor < REST_TIME) continue;
        // Asleep with no motion, and with its pose as the one a response would put it back to.
        obj->setVelocity(0, 0, 0);
        obj->setAngularVelocity(0, 0, 0);
        obj->integrate(time, 0);
        watch.asleep = true;
    }
}
