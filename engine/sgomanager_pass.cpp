// The pair pass inside a step, read off the manager's own entries (PassVolume): the partners
// that the grid names, their bounding tests, and the usual pair of two bodies, without a visit
// to the partner objects themselves. With thousands of bodies a visit is a cache miss, and the
// visits to every body were what made a step grow faster than the bodies.
#include "engine/sgomanager.h"

#include "engine/meshtree.h"
#include "engine/pairtests.h"
#include "engine/scenegraphobject.h"
#include "engine/worldbox.h"

#include <algorithm>
#include <cstring>

namespace {

// Whether two floats have the same bits (a pose written again unchanged keeps them).
bool sameBits(const SbVec3f& a, const SbVec3f& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The grid is rebuilt now and then, so that its cells follow the sizes of the boxes; in
// between, only the entries that moved are moved in it. Which it is never changes a result.
const int REBUILD_EVERY = 64;

}  // namespace

void SGOManager::takePassVolume(int index)
{
    const SceneGraphObject* obj = sgoList[index];
    PassVolume& v = passVolumes[index];
    v.position = obj->getPosition();
    v.radius = obj->getRadius();
    obj->getWorldBounds(false, v.box);
    v.boundsTest = static_cast<signed char>(obj->getBoundsTest());
    v.contactTest = static_cast<signed char>(obj->getContactTest());
    v.isStatic = obj->isStatic();
    v.still = v.isStatic || isAsleep(index);
    v.isRegion = obj->isRegion();
    v.isCamera = obj->getKind() == KIND_CAMERA;
    v.hasShape = obj->getCollisionShape() != nullptr;
    v.meshBoxValid = placeRootBox(obj->getCollisionTree(), obj->getPlacement(), v.meshBox);
    for (int axis = 0; axis < 3; ++axis) {
        v.reach[axis] = std::min(v.box[axis], v.position[axis] - v.radius);
        v.reach[3 + axis] = std::max(v.box[3 + axis], v.position[axis] + v.radius);
    }
    if (passVolumesCurrent) passGrid.update(index, v.isRegion ? nullptr : v.reach);
}

void SGOManager::takeAllPassVolumes()
{
    passVolumesCurrent = false;
    const int n = static_cast<int>(sgoList.size());
    passVolumes.resize(n);
    passReaches.resize(n);
    thickness.resize(n);
    regionIdsAdded.assign(n, 1);  // forgotten for certain at the next start
    for (int k = 0; k < n; ++k) {
        takePassVolume(k);
        thickness[k] = sgoList[k]->getThickness();
        passReaches[k] = passVolumes[k].isRegion ? nullptr : passVolumes[k].reach;
    }
    passGrid.rebuild(passReaches);
    stepsSinceRebuild = 0;
    passVolumesCurrent = true;
}

void SGOManager::startPass()
{
    const int n = static_cast<int>(sgoList.size());
    // Entries by list index are kept from the last step only for the same list.
    const bool fresh = listChanged || static_cast<int>(passVolumes.size()) != n;
    listChanged = false;
    passVolumesCurrent = false;
    passVolumes.resize(n);
    passReaches.resize(n);
    thickness.resize(n);
    regionIdsAdded.resize(n, 1);
    const bool rebuild = fresh || ++stepsSinceRebuild >= REBUILD_EVERY;
    thinnest = 0;
    const int AHEAD = 4;
    for (int k = 0; k < n; ++k) {
        SceneGraphObject* obj = sgoList[k];
        // An asleep body's entry is kept: of its memory little more than the position is read.
        if (k + AHEAD < n && !isAsleep(k + AHEAD)) sgoList[k + AHEAD]->prefetchPassState();
        PassVolume& v = passVolumes[k];
        // An asleep body keeps its pose, and so its entry and thickness; one moved from outside
        // is taken where it is now.
        const bool kept = !fresh && isAsleep(k) && sameBits(obj->getPosition(), v.position);
        // Region identifiers collected in the last step are forgotten (an asleep body's are
        // still as they were forgotten then, unless the manager gave it some since).
        if (!kept || regionIdsAdded[k]) {
            if (!obj->isRegion()) obj->resetRegionIds();
            regionIdsAdded[k] = 0;
        }
        if (!kept) {
            takePassVolume(k);
            thickness[k] = obj->getThickness();
            if (!rebuild) passGrid.update(k, v.isRegion ? nullptr : v.reach);
        }
        v.still = kept || v.isStatic || isAsleep(k);  // a kept entry was taken before it fell asleep
        passReaches[k] = v.isRegion ? nullptr : v.reach;
        const float t = thickness[k];
        if (!v.isRegion && t > 0 && (thinnest == 0 || t < thinnest)) thinnest = t;
    }
    if (rebuild) {
        passGrid.rebuild(passReaches);
        stepsSinceRebuild = 0;
    }
    passVolumesCurrent = true;
}

bool SGOManager::mayMeet(int i, int j) const
{
    const PassVolume& p = passVolumes[i];
    const PassVolume& q = passVolumes[j];
    if (p.still && q.still) return false;
    if (p.isRegion || q.isRegion) return true;
    // The bounding test of the pass, on the same values.
    return boundsTestPasses(
        p.boundsTest, q.boundsTest, [&] { return spheresMeet(p.position, p.radius, q.position, q.radius); },
        [&] { return boxesOverlap(p.box, q.box); });
}

void SGOManager::passInStep(SceneGraphObject* obj, int i, bool asleepOnly)
{
    // Every other object that matters, earlier ones included, in list order: those whose
    // volumes may overlap, and the regions; a region's own pass visits everything.
    thread_local std::vector<int> partners;
    partners.clear();
    const PassVolume& p = passVolumes[i];
    if (!p.isRegion) {
        passGrid.query(p.reach, partners);
        if (!std::is_sorted(partners.begin(), partners.end())) std::sort(partners.begin(), partners.end());
    } else {
        for (int j = 0; j < static_cast<int>(sgoList.size()); ++j) partners.push_back(j);
    }
    // The partners that may meet it first, their bodies asked for at once: the tests that
    // follow read their meshes and poses. Nothing the tests do changes what mayMeet reads.
    thread_local std::vector<int> meeting;
    meeting.clear();
    for (const int j : partners) {
        // mayMeet also leaves out the pairs of two objects that cannot move (static, or one
        // static and one asleep: an asleep object has no pass of its own).
        if (j == i || (asleepOnly && !isAsleep(j)) || !mayMeet(i, j)) continue;
        if (!ignoredPairs.empty() && launchedTogether(obj, sgoList[j])) continue;
        if (!p.isRegion) sgoList[j]->prefetchMeshState();
        meeting.push_back(j);
    }
    const size_t AHEAD = 8;
    for (size_t k = 0; k < meeting.size(); ++k) {
        const int j = meeting[k];
        // A region's pass gives every body inside it its identifier, one body after another.
        if (p.isRegion && k + AHEAD < meeting.size()) sgoList[meeting[k + AHEAD]]->prefetchRegionIds();
        const PassVolume& q = passVolumes[j];
        if (!p.isRegion && !q.isRegion) {
            // Two bodies: their identifiers share the −1 that every step starts them with, and
            // mayMeet ran their bounding test.
            contactOf(i, j, p.contactTest, q.contactTest);
            continue;
        }
        regionPair(i, j);
    }
}

void SGOManager::regionPair(int i, int j)
{
    SceneGraphObject* obj = sgoList[i];
    SceneGraphObject* other = sgoList[j];
    const PassVolume& p = passVolumes[i];
    const PassVolume& q = passVolumes[j];
    auto innerMeet = [&] {
        return boundsTestPasses(
            p.boundsTest, q.boundsTest, [&] { return spheresMeet(p.position, p.radius, q.position, q.radius); },
            [&] { return boxesOverlap(p.box, q.box); });
    };
    bool shared = false;  // known to share an identifier without reading them all
    if (p.isRegion && q.isRegion) {
        if (innerMeet()) contactOf(i, j, p.contactTest, q.contactTest);
    } else {
        // An object inside a region's volume joins the region for the rest of the step; the
        // camera body never does.
        const bool regionFirst = p.isRegion;
        SceneGraphObject* region = regionFirst ? obj : other;
        SceneGraphObject* body = regionFirst ? other : obj;
        const PassVolume& b = regionFirst ? q : p;
        const PassVolume& r = regionFirst ? p : q;
        auto regionMeets = [&] {
            return boundsTestPasses(
                region->getBoundsTest(), b.boundsTest,
                [&] { return spheresMeet(region->getPosition(), region->getRegionRadius(), b.position, b.radius); },
                [&] {
                    float box[6];
                    region->getWorldBounds(true, box);
                    return boxesOverlap(box, b.box);
                });
        };
        if (!r.isCamera && !b.isCamera && regionMeets() && region->regionIdCount() > 0) {
            body->addRegionId(region->regionId(0));
            regionIdsAdded[regionFirst ? j : i] = 1;
            shared = true;
        }
    }
    if ((shared || shareRegionId(obj, other)) && innerMeet()) contactOf(i, j, p.contactTest, q.contactTest);
}

bool SGOManager::meshesMayCross(int first, int second) const
{
    // As mayCross, with the moving side's mesh box read off its entry.
    const PassVolume& p = passVolumes[first];
    const PassVolume& q = passVolumes[second];
    if (!p.isStatic && !q.isStatic) return true;
    const SceneGraphObject* still = sgoList[p.isStatic ? first : second];
    const PassVolume& other = p.isStatic ? q : p;
    const std::vector<float>& leaves = still->getWorldNodeBoxes();
    if (leaves.empty() || !other.meshBoxValid) return true;
    return leafBoxMeets(still->getCollisionTree(), leaves, other.meshBox);
}
