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

bool SGOManager::anyAsleep() const
{
    return std::any_of(rest.begin(), rest.end(), [](const RestWatch& w) { return w.asleep; });
}

void SGOManager::wakeAll()
{
    rest.assign(sgoList.size(), RestWatch());
    for (size_t k = 0; k < sgoList.size(); ++k) {
        rest[k].position = sgoList[k]->getPosition();
        rest[k].orientation = sgoList[k]->getOrientation();
    }
    islands.clear();
    // After a detonation the volumes still describe the old list; they are taken afresh then.
    if (passVolumesCurrent && passVolumes.size() == sgoList.size())
        for (PassVolume& v : passVolumes) v.still = v.isStatic;
}

void SGOManager::wake(int index)
{
    RestWatch& watch = rest[index];
    watch = RestWatch();
    watch.position = sgoList[index]->getPosition();
    watch.orientation = sgoList[index]->getOrientation();
    if (passVolumesCurrent && index < static_cast<int>(passVolumes.size()))
        passVolumes[index].still = passVolumes[index].isStatic;
}

void SGOManager::wakeIslandOf(int index)
{
    if (!isAsleep(index)) return;
    std::vector<int> members;
    members.swap(islands[rest[index].island]);
    for (int k : members) wake(k);
}

void SGOManager::renumberIslands()
{
    // Woken islands leave empty lists behind; the asleep ones are numbered afresh.
    std::vector<std::vector<int>> kept;
    for (std::vector<int>& members : islands) {
        if (members.empty()) continue;
        for (int k : members) rest[k].island = static_cast<int>(kept.size());
        kept.push_back(std::move(members));
    }
    islands.swap(kept);
}

void SGOManager::touched(int a, int b)
{
    wakeIslandOf(a);
    wakeIslandOf(b);
    if (rest.size() != sgoList.size()) return;  // no step has watched the bodies yet
    for (int side = 0; side < 2; ++side) {
        std::vector<int>& list = rest[side == 0 ? a : b].touched;
        const int other = side == 0 ? b : a;
        if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
    }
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
            (sgoList[k]->getVelocity() != zero || sgoList[k]->getAngularVelocity() != zero))
            wakeIslandOf(static_cast<int>(k));
}

namespace {

int rootOf(std::vector<int>& parent, int k)
{
    while (parent[k] != k) {
        parent[k] = parent[parent[k]];
        k = parent[k];
    }
    return k;
}

}  // namespace

void SGOManager::watchRest(double time, double dt)
{
    const int n = static_cast<int>(sgoList.size());
    if (!settles() || !(dt > 0) || static_cast<int>(rest.size()) != n) return;
    IslandScratch& s = islandScratch;
    s.ready.assign(n, 0);
    s.held.assign(n, 0);
    s.parent.resize(n);
    for (int k = 0; k < n; ++k) s.parent[k] = k;

    // 1. How long each awake body has stayed still. A body lying on another keeps hopping by a
    //    few times what gravity moves it in a step, g dt²: the contact that stops it only comes
    //    in the next step. A body that moves forgets whom it touched.
    const float hop = static_cast<float>(2 * gravity.length() * dt * dt);
    bool anyReady = false;
    for (int k = 0; k < n; ++k) {
        const SceneGraphObject* obj = sgoList[k];
        RestWatch& watch = rest[k];
        if (obj->isStatic() || watch.asleep) continue;
        const float tolerance = REST_SHARE * obj->getCornerDistance() + hop;
        if (!(distanceMoved(obj, watch.position, watch.orientation) <= tolerance)) {
            watch.stillFor = 0;
            watch.position = obj->getPosition();
            watch.orientation = obj->getOrientation();
            watch.touched.clear();
            continue;
        }
        watch.stillFor += dt;
        s.ready[k] = watch.stillFor >= REST_TIME;
        anyReady = anyReady || s.ready[k];
    }
    if (!anyReady) return;

    // 2. The islands of the contacts since the bodies came to rest; a static body joins none
    //    but holds up what touches it, and so does an asleep body (held up itself).
    for (int k = 0; k < n; ++k) {
        if (sgoList[k]->isStatic() || rest[k].asleep) continue;
        for (int other : rest[k].touched) {
            if (sgoList[other]->isStatic() || rest[other].asleep)
                s.held[k] = 1;
            else
                s.parent[rootOf(s.parent, k)] = rootOf(s.parent, other);
        }
    }
    s.allReady.assign(n, 1);
    for (int k = 0; k < n; ++k) {
        if (sgoList[k]->isStatic() || rest[k].asleep) continue;
        const int r = rootOf(s.parent, k);
        s.allReady[r] = s.allReady[r] && s.ready[k];
        s.held[r] = s.held[r] || s.held[k];
    }

    // 3. Still islands fall asleep, held up unless nothing pulls them down, together with the
    //    asleep islands they rest on: with no motion, and with their pose as the one a response
    //    would put them back to.
    const bool pulled = gravity != SbVec3f(0, 0, 0);
    if (islands.size() > static_cast<size_t>(n) + 16) renumberIslands();
    s.id.assign(n, -1);
    for (int k = 0; k < n; ++k) {
        if (!s.ready[k]) continue;
        const int r = rootOf(s.parent, k);
        if (!s.allReady[r] || (pulled && !s.held[r]) || s.id[r] == -2) continue;
        if (s.id[r] < 0) {
            if (pulled && !restsOnSomething(r, dt)) {
                s.id[r] = -2;  // at the top of a hop: it lands first
                continue;
            }
            s.id[r] = static_cast<int>(islands.size());
            islands.emplace_back();
        }
        fallAsleep(k, s.id[r], time);
    }
}

void SGOManager::fallAsleep(int index, int island, double time)
{
    SceneGraphObject* obj = sgoList[index];
    obj->setVelocity(0, 0, 0);
    obj->setAngularVelocity(0, 0, 0);
    obj->integrate(time, 0);
    RestWatch& watch = rest[index];
    watch.asleep = true;
    watch.island = island;
    islands[island].push_back(index);
    // An asleep body it rests on wakes with it: their islands become one.
    for (int other : watch.touched) {
        if (!rest[other].asleep || rest[other].island == island) continue;
        std::vector<int> members;
        members.swap(islands[rest[other].island]);
        for (int m : members) rest[m].island = island;
        islands[island].insert(islands[island].end(), members.begin(), members.end());
    }
}

// A contact answered says little about where the step left the pair: the response puts both
// back where the step began and moves them on with the new velocities, so that a body that
// bounced off the floor ends the step above it, at the start of its hop (up to a step's travel,
// a third of its size at 10 steps a second). An island rests on something when each of its
// bodies, moved down by as far as gravity takes a body at rest in one step and a quarter of the
// depth a resting pair keeps, meets a body it has touched since it came to rest: a static or
// asleep one, or another of the island; one of them must meet a static or asleep one.
bool SGOManager::restsOnSomething(int root, double dt)
{
    IslandScratch& s = islandScratch;
    SbVec3f down = gravity;
    down.normalize();
    const float fall = static_cast<float>(0.5 * gravity.length() * dt * dt);
    bool onSupport = false;
    for (int k = 0; k < static_cast<int>(sgoList.size()); ++k) {
        if (sgoList[k]->isStatic() || rest[k].asleep || !s.ready[k] || rootOf(s.parent, k) != root)
            continue;
        SceneGraphObject* obj = sgoList[k];
        const SbVec3f at = obj->getPosition();
        obj->setPosition(at + (fall + 0.25f * SEPARATION_SLOP * obj->getThickness()) * down);
        obj->updateTransform();
        bool meets = false;
        for (int other : rest[k].touched) {
            const bool support = sgoList[other]->isStatic() || rest[other].asleep;
            if (!support && rootOf(s.parent, other) != root) continue;
            testIntersection(k, other);
            const bool crossed = !collisions.empty();
            collisions.clear();
            if (crossed) {
                meets = true;
                onSupport = onSupport || support;
                if (onSupport) break;
            }
        }
        obj->setPosition(at);
        obj->updateTransform();
        if (!meets) return false;
    }
    return onSupport;
}
