#include "engine/sgomanager.h"

#include "engine/animatedsprite.h"
#include "engine/bodybatches.h"
#include "engine/scenegraphobject.h"
#include "engine/worldbox.h"

#include <Inventor/collision/SoIntersectionDetectionAction.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoSeparator.h>

#include <algorithm>
#include <chrono>
#include <cassert>
#include <cmath>

SGOManager::SGOManager()
{
    root = new SoSeparator;
    root->ref();
    collisionRoot = new SoGroup;
    collisionRoot->ref();
    collisionRoot->addChild(new SoSeparator);
    collisionRoot->addChild(new SoSeparator);
    intersectionAction = new SoIntersectionDetectionAction;
    intersectionAction->setManipsEnabled(FALSE);
    intersectionAction->setDraggersEnabled(FALSE);
    intersectionAction->setIntersectionDetectionEpsilon(0);
    intersectionAction->addIntersectionCallback(&SGOManager::intersectionCallback, this);
}

SGOManager::~SGOManager()
{
    if (aside.joinable()) finishStep();
    // The programs empty the list first; whatever a caller left in it is still ours to free.
    deleteAllObjects();
    batches.reset();
    root->unref();
    collisionRoot->unref();
    delete intersectionAction;
    for (AnimatedSprite* sprite : spriteList) delete sprite;
}

// --- object list -----------------------------------------------------------------------------

int SGOManager::indexOf(const SceneGraphObject* obj) const
{
    auto it = std::find(sgoList.begin(), sgoList.end(), obj);
    return it == sgoList.end() ? -1 : static_cast<int>(it - sgoList.begin());
}

void SGOManager::addObject(SceneGraphObject* obj)
{
    if (obj->getManager() == this) return;
    if (obj->getManager()) obj->getManager()->removeObject(obj);
    sgoList.push_back(obj);
    listChanged = true;
    if (!batches || !batches->add(obj)) root->addChild(obj->getGraph());
    obj->integrate(0, 0);  // places the transform node and records the pose
    obj->setManager(this);
}

SceneGraphObject* SGOManager::removeObject(SceneGraphObject* obj)
{
    const int i = indexOf(obj);
    assert(i != -1 && "Object not present.");
    return removeObjectAt(i);
}

SceneGraphObject* SGOManager::removeObjectAt(int index)
{
    assert(index >= 0 && index < static_cast<int>(sgoList.size()) && "Index out of bounds.");
    SceneGraphObject* obj = sgoList[index];
    SoSeparator* graph = obj->getGraph();
    assert(graph != nullptr && "Object has not associated its scene graph.");
    if (stepping) writePlacedTransforms();  // the list of them may hold this object
    if (!batches || !batches->remove(obj)) root->removeChild(graph);
    sgoList.erase(sgoList.begin() + index);
    listChanged = true;
    ignoredPairs.erase(std::remove_if(ignoredPairs.begin(), ignoredPairs.end(),
                                      [obj](const auto& pair) { return pair.first == obj || pair.second == obj; }),
                       ignoredPairs.end());
    obj->setManager(nullptr);
    return obj;
}

void SGOManager::deleteObjectAt(int index)
{
    assert(index >= 0 && index < static_cast<int>(sgoList.size()) && "Index out of bounds.");
    SceneGraphObject* obj = removeObjectAt(index);
    delete obj;
}

void SGOManager::deleteObject(SceneGraphObject* obj)
{
    const int i = indexOf(obj);
    assert(i != -1 && "Object not present.");
    deleteObjectAt(i);
}

void SGOManager::deleteAllObjects()
{
    for (int i = static_cast<int>(sgoList.size()) - 1; i >= 0; --i) deleteObjectAt(i);
}

void SGOManager::drawSharedMeshesTogether(int minimum)
{
    if (!batches && minimum > 0) batches = std::make_unique<BodyBatches>(root);
    if (batches) batches->setMinimum(minimum);
}

bool SGOManager::drawnTogether(const SceneGraphObject* obj) const
{
    return batches && batches->draws(obj);
}

void SGOManager::ignoreUntilApart(const SceneGraphObject* a, const SceneGraphObject* b)
{
    if (a != b) ignoredPairs.emplace_back(a, b);
}

bool SGOManager::launchedTogether(const SceneGraphObject* a, const SceneGraphObject* b) const
{
    for (const auto& pair : ignoredPairs)
        if ((pair.first == a && pair.second == b) || (pair.first == b && pair.second == a)) return true;
    return false;
}

void SGOManager::forgetPairsApart()
{
    // Apart once neither their boxes nor their bounding balls meet: a craft whose box only
    // just misses the missile below it, sinking faster every frame, still runs into its tail
    // before the missile has flown clear.
    auto apart = [](const std::pair<const SceneGraphObject*, const SceneGraphObject*>& pair) {
        float a[6], b[6];
        pair.first->getWorldBounds(false, a);
        pair.second->getWorldBounds(false, b);
        const float reach = pair.first->getRadius() + pair.second->getRadius();
        return !boxesOverlap(a, b) &&
               (pair.first->getPosition() - pair.second->getPosition()).sqrLength() >= reach * reach;
    };
    ignoredPairs.erase(std::remove_if(ignoredPairs.begin(), ignoredPairs.end(), apart), ignoredPairs.end());
}

// --- references ------------------------------------------------------------------------------

void SGOManager::controlCameraBody()
{
    controlled = cameraBody;
    cameraControlled = true;
}

void SGOManager::controlFighter()
{
    controlled = fighter;
    cameraControlled = false;
}

void SGOManager::setRestitution(float e)
{
    const float value = std::min(1.0f, std::max(0.0f, e));
    if (value != restitution) wakeAll();
    restitution = value;
}

void SGOManager::setFriction(float mu)
{
    const float value = std::max(0.0f, mu);
    if (value != friction) wakeAll();
    friction = value;
}

double SGOManager::mechanicalEnergy() const
{
    double energy = 0;
    for (const SceneGraphObject* obj : sgoList) {
        if (obj->isStatic() || obj == cameraBody) continue;
        energy += kineticEnergy(obj->getMass(), obj->getVelocity(), obj->getAngularVelocity(),
                                obj->getWorldInertia());
        energy -= static_cast<double>(obj->getMass()) * gravity.dot(obj->getPosition());
    }
    return energy;
}

// --- stepping --------------------------------------------------------------------------------

void SGOManager::step(double time, double dt)
{
    answered.clear();
    // Explosions first; a sprite may take itself out of the scene here.
    for (size_t k = 0; k < spriteList.size(); ++k)
        if (spriteList[k]->isActive()) spriteList[k]->tick(time, dt);
    stepObjects(time, dt);
}

void SGOManager::stepObjects(double time, double dt)
{
    beginQuietStep();
    advanceObjects(time, dt);
    endQuietStep();
}

void SGOManager::beginQuietStep()
{
    // Every placement written in the step would tell the whole scene above the manager's root,
    // one body at a time; the scene hears of the step once, at its end. The bodies write their
    // placements quietly (placesQuietly): their separators keep no caches to invalidate.
    notifyingBeforeStep = root->enableNotify(FALSE);
    stepping = true;
}

void SGOManager::endQuietStep()
{
    writePlacedTransforms();
    stepping = false;
    root->enableNotify(notifyingBeforeStep);
    if (notifyingBeforeStep) root->touch();
}

bool SGOManager::canStepAside() const
{
    for (const AnimatedSprite* sprite : spriteList)
        if (sprite->isActive()) return false;
    return std::none_of(sgoList.begin(), sgoList.end(),
                        [](const SceneGraphObject* obj) { return obj->getKind() == KIND_MISSILE; });
}

void SGOManager::startStep(double time, double dt)
{
    answered.clear();
    beginQuietStep();
    asideRunning = true;
    aside = std::thread([this, time, dt] {
        const auto start = std::chrono::steady_clock::now();
        advanceObjects(time, dt);
        asideTook = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
}

void SGOManager::finishStep()
{
    aside.join();
    asideRunning = false;
    for (SceneGraphObject* obj : sgoList) obj->placeLights();
    endQuietStep();
}

void SGOManager::writePlacedTransforms()
{
    // Each node is memory of its own: the next few are asked for while one is written.
    const size_t n = placedBodies.size();
    const size_t AHEAD = 8;
    for (size_t k = 0; k < n; ++k) {
        if (k + 2 * AHEAD < n) placedBodies[k + 2 * AHEAD]->prefetchPlacement();
        if (k + AHEAD < n) placedBodies[k + AHEAD]->prefetchTransform();
        placedBodies[k]->writeTransform();
    }
    placedBodies.clear();
}

void SGOManager::advanceObjects(double time, double dt)
{
    // 1. Region identifiers collected in the last step are forgotten; what the pair passes
    //    read of every object is taken (startPass).
    collisions.clear();
    if (!ignoredPairs.empty()) forgetPairsApart();
    keepRestWatches();
    startPass();

    // 2. Integrate each object in list order, test it against all the others, answer at once.
    //    The resolution may delete objects: the length is read again after every pass, and an
    //    object that shifts into an index already passed waits for the next step.
    int n = static_cast<int>(sgoList.size());
    redone.assign(n, 0);
    const bool someAsleep = anyAsleep();
    for (int i = 0; i < n; ++i) {
        SceneGraphObject* obj = sgoList[i];
        // The next body's memory arrives during this pass; an asleep body has no pass to need it.
        if (i + 1 < n && !isAsleep(i + 1)) sgoList[i + 1]->prefetchPassState();
        if (isAsleep(i)) continue;  // met in the passes of the bodies that move
        obj->setForce(gravity[0], gravity[1], gravity[2]);
        obj->setDamping(damping);
        // A body that would move further in the step than it or the thinnest body is thick
        // could pass through a surface between two tests: its step is cut into parts, each
        // integrated and tested in turn. An ordinary step is one part. A body that a response
        // has already moved in this step, untested, may move half as far in a part.
        const int parts = subSteps(obj, dt, redone[i] ? 0.5f : 1.0f);
        for (int part = 0; part < parts; ++part) {
            obj->integrate(time, dt / parts);
            takePassVolume(i);
            // The last object has met all the others in their passes; cut into parts, it
            // meets them in its own as well. Asleep objects have no pass: the last object
            // meets them in its own.
            const bool fullPass = i < n - 1 || parts > 1;
            if (fullPass || someAsleep) {
                detectCollisions(obj, i + 1, !fullPass);
                resolveCollisions(time, dt / parts);
                collisions.clear();
            }
            n = static_cast<int>(sgoList.size());
            if (n != static_cast<int>(passVolumes.size())) {  // a detonation shifted the list
                wakeAll();
                takeAllPassVolumes();
                redone.assign(n, 1);
            }
            if (i >= n || sgoList[i] != obj) break;  // the detonation took this object
        }
    }
    passVolumesCurrent = false;

    // 3. Bodies that have stayed still long enough fall asleep.
    watchRest(time, dt);
}

int SGOManager::subSteps(const SceneGraphObject* obj, double dt, float share) const
{
    if (obj->isStatic()) return 1;
    float safe = obj->getThickness();
    if (!(safe > 0) || (thinnest > 0 && thinnest < safe)) safe = thinnest;
    safe *= share;
    const float travel = obj->travelInStep(dt);
    if (!(safe > 0) || !(travel > safe)) return 1;
    return static_cast<int>(std::min<double>(MAX_SUB_STEPS, std::ceil(travel / safe)));
}
