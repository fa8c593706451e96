#pragma once

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>
#include <Inventor/collision/SoIntersectionDetectionAction.h>

#include "engine/contactimpulse.h"
#include "engine/passgrid.h"

#include <functional>
#include <memory>
#include <utility>
#include <thread>
#include <vector>

class AnimatedSprite;
class BodyBatches;
class SceneGraphObject;
class SoGroup;
class SoPerspectiveCamera;
class SoSeparator;

// One contact found in a pair pass.
struct CollisionRecord
{
    bool found = false;    // at least one triangle pair of the two meshes intersects
    int contactType = 1;   // 1 mesh contact (exact test), 2 ball contact (bounding spheres only)
    int first = 0;         // index of the object whose pair pass found the contact
    int second = 0;        // index of the other object
    std::vector<SbVec3f> points;        // world frame: one intersection point per triangle pair
    std::vector<SbVec3f> triangles[2];  // world frame: corners of the intersecting triangles of
                                        // `first` (0) and `second` (1), three per triangle
    SbVec3f point{0, 0, 0};   // world frame contact point
    SbVec3f normal{0, 0, 0};  // world frame contact normal, from `first` towards `second`
};

// Owns every simulated object of a running program and advances the simulation one step per
// frame: ticks the explosion sprites, integrates each object, tests it against the others and
// answers the contacts found.
//
// Ownership: objects belong to the manager from addObject until removeObject/removeObjectAt
// hands them back, or deleteObject/deleteObjectAt/deleteAllObjects destroys them. Sprites are
// created by the manager and live as long as it does. `controlled`, `cameraBody`, `fighter` and
// `camera` are plain references to things owned elsewhere.
class SGOManager
{
public:
    SGOManager();
    // Destroys the objects still listed (last first) and the sprites.
    ~SGOManager();
    SGOManager(const SGOManager&) = delete;
    SGOManager& operator=(const SGOManager&) = delete;

    SoSeparator* getRoot() const { return root; }
    // Bodies that wear one drawn mesh node, at least `minimum` of them, are drawn together by
    // one node of the root instead of each through its own graph (bodybatches.h); 0 (the
    // default) draws every body through its graph. Applies to bodies listed from then on.
    void drawSharedMeshesTogether(int minimum);
    // Whether such a batch draws the object, its graph then not in the root.
    bool drawnTogether(const SceneGraphObject* obj) const;

    // --- object list ---------------------------------------------------------------------------
    void addObject(SceneGraphObject* obj);
    SceneGraphObject* removeObject(SceneGraphObject* obj);
    SceneGraphObject* removeObjectAt(int index);
    void deleteObjectAt(int index);
    void deleteObject(SceneGraphObject* obj);
    void deleteAllObjects();
    int getObjectCount() const { return static_cast<int>(sgoList.size()); }
    SceneGraphObject* getObject(int index) const { return sgoList[index]; }
    int indexOf(const SceneGraphObject* obj) const;

    // The pair is not tested against each other until they have once been apart, their world
    // boxes and their bounding balls no longer meeting at the start of a step: a missile and
    // the craft that launched it from beside itself. Forgotten when either leaves the list.
    void ignoreUntilApart(const SceneGraphObject* a, const SceneGraphObject* b);

    // --- parameters and references ------------------------------------------------------------
    // A change of gravity or damping wakes every body at rest.
    void setGravity(float x, float y, float z);
    SbVec3f getGravity() const { return gravity; }
    float getDamping() const { return damping; }
    void setDamping(float d);
    void setCamera(SoPerspectiveCamera* c) { camera = c; }
    void setCameraBody(SceneGraphObject* obj) { cameraBody = obj; }
    void setFighter(SceneGraphObject* obj) { fighter = obj; }
    SceneGraphObject* getFighter() const { return fighter; }
    SceneGraphObject* getCameraBody() const { return cameraBody; }
    void controlCameraBody();
    void controlFighter();
    SceneGraphObject* getControlled() const { return controlled; }
    bool isCameraControlled() const { return cameraControlled; }
    bool isFighterDestroyed() const { return fighterDestroyed; }
    int getSpriteCount() const { return static_cast<int>(spriteList.size()); }
    AnimatedSprite* getSprite(int index) const { return spriteList[index]; }
    int getCollisionCount() const { return collisionCount; }
    // Restitution of every contact: 1 (the default) gives back the approach speed, 0 none.
    // Values outside 0 to 1 are taken to the nearer end.
    void setRestitution(float e);
    float getRestitution() const { return restitution; }
    // Coulomb friction coefficient of every contact, 0 (the default) frictionless; a negative
    // value is taken as 0.
    void setFriction(float mu);
    float getFriction() const { return friction; }
    // Mechanical energy of the moving bodies, the camera body left out: each one's kinetic
    // energy and its potential energy −m g · x in the gravity now in force.
    double mechanicalEnergy() const;

    // --- rest --------------------------------------------------------------------------------------
    // While bodies settle (settles()), a body every point of which has stayed within REST_SHARE
    // of its size (the distance of its farthest corner) of where it was for REST_TIME may fall
    // asleep: it
    // keeps its pose, is not integrated, and is tested only against bodies that move. Bodies
    // fall asleep by islands, the groups joined by the contacts they have had since they came to
    // rest (a static body joins none): all of an island together once all of it has stayed
    // still, and under gravity only while it rests on a static body or on an asleep one, whose
    // island it then joins. A body in mid-flight, at the top of a hop, rests on nothing and stays
    // awake. A moving body that meets an asleep one, or a velocity given to one from outside,
    // wakes that body's island; gravity, damping and a change of the list wake every body.
    bool isAsleep(int index) const;
    void wakeAll();
    static constexpr double REST_TIME = 1.0;         // seconds
    static constexpr float REST_SHARE = 0.025f;      // of the body's size, beyond the settling of a step

    // --- collision view ------------------------------------------------------------------------
    // While kept, a copy of every record answered in a step stays until the next step begins, so
    // that the contacts the engine saw can be drawn. Off by default, and then the step does no
    // work for it. Kept records have their contact point and, unless a missile's, their normal:
    // a ball contact gets the point on the line between the centres and that line as its normal.
    void keepAnsweredContacts(bool keep);
    bool keepsAnsweredContacts() const { return keepingAnswered; }
    const std::vector<CollisionRecord>& getAnsweredContacts() const { return answered; }

    // --- questions of the tools that look at the simulation ---------------------------------------
    // Where a ray first meets an object's collision triangles (either side of them).
    struct RayHit
    {
        int index = -1;       // list index of the object met; -1 when none
        float distance = 0;   // world units along the ray
        SbVec3f point{0, 0, 0};  // world frame
    };
    // The first object among those `accept` takes that the ray from `origin` along `direction`
    // (world frame, unit length) meets, no further than `reach`.
    RayHit pick(const SbVec3f& origin, const SbVec3f& direction, float reach,
                const std::function<bool(const SceneGraphObject&)>& accept) const;
    // The two parts of mechanicalEnergy, over the same bodies: kinetic, and potential −m g · x.
    double bodiesKineticEnergy() const;
    double bodiesPotentialEnergy() const;
    // Bodies that are neither static nor asleep, the camera body left out.
    int awakeCount() const;

    // --- stepping --------------------------------------------------------------------------------
    // `time`: absolute time in seconds; `dt`: time step in seconds.
    void step(double time, double dt);
    void stepObjects(double time, double dt);
    // While stepObjects runs, the bodies that move leave their transform nodes to the end of the
    // step (placedInStep); the nodes are then written without notifying the graph above (their
    // separators keep no caches for it), and the root is touched once.
    bool placesQuietly() const { return stepping; }
    // `obj`, listed here, moved in the running step: its transform node is written at its end.
    void placedInStep(SceneGraphObject* obj) { placedBodies.push_back(obj); }

    // A step on a thread of its own, while the caller draws the last one: startStep begins it,
    // finishStep waits for it and hands the poses to the scene graph, as step would. Nothing
    // else may touch the manager or its bodies in between, and the scene graph may only be
    // drawn. Possible only where nothing in a step changes the scene graph: no sprite playing
    // and no missile to detonate (canStepAside); the step is then the same as step's, to the bit.
    bool canStepAside() const;
    void startStep(double time, double dt);
    void finishStep();
    // Whether a step begun by startStep is running.
    bool stepsAside() const { return asideRunning; }
    // How long the last step begun by startStep took on its thread, in seconds.
    double asideSeconds() const { return asideTook; }

    // --- the steps of stepObjects; public so that tests can drive them one by one --------------
    // Caution: resolveCollisions and ExpMiss may delete objects, which shifts every later index.
    std::vector<CollisionRecord> collisions;  // contacts of the running pair pass
    void detectCollisions(SceneGraphObject* obj, int next);
    void testIntersection(int first, int second);
    void resolveCollisions(double time, double dt);
    void CollBall(int a, int b, bool oneStatic);
    void collideRigid(int k, int a, int b, bool oneStatic);
    void ExpMiss(int k, double time, double dt, bool oneStatic);
    // Contact geometry of record k.
    void mergeContactPoints(int k);
    SbVec3f computeContactPoint(int k);
    void removeDuplicateTriangles(int k);
    void computeNormal(int k);
    // Of `averaged` and the face normals of the crossing triangles of `record` (from first
    // towards second), the one along which the two sets of triangles overlap least.
    static SbVec3f leastOverlapNormal(const CollisionRecord& record, const SbVec3f& averaged);
    static bool insideTriangle(SbVec3f u, SbVec3f v, SbVec3f w);
    // Returns NEXT_PRIMITIVE, so that every intersecting triangle pair is reported.
    static SoIntersectionDetectionAction::Resp intersectionCallback(
        void* closure, const SoIntersectingPrimitive* p1, const SoIntersectingPrimitive* p2);
    // The callback's work for one intersecting pair of world-frame triangles: the points where
    // the edges of each pierce the other, and both triangles in the lists of their objects
    // (`side` 0: the object at `first`, 1: at `second`). Triangle `a` is the one whose
    // fallback corner is taken when the record has no point yet.
    static void addTrianglePair(CollisionRecord& record, const SbVec3f a[3], int sideA,
                                const SbVec3f b[3], int sideB);
    // The exact test done by Coin's intersection action on the two objects' collision graphs,
    // as the reference for the tree walk of testIntersection: appends at most one record,
    // filled through intersectionCallback.
    void testIntersectionWithAction(int first, int second);

    // The parts a step of `dt` is cut into for `obj`, so that no part moves any point of it
    // further than `share` of the thickness of it or of the thinnest non-region object,
    // whichever is thinner (at most MAX_SUB_STEPS parts).
    int subSteps(const SceneGraphObject* obj, double dt, float share) const;
    static constexpr int MAX_SUB_STEPS = 256;

    // Where a body is, world frame.
    struct Placement
    {
        SbVec3f position;
        SbRotation orientation;
    };
    // Depth, as a share of the thinner moving body's thickness, that a resting pair may keep.
    static constexpr float SEPARATION_SLOP = 0.02f;

private:
    // The work of stepObjects, while the scene above the root is not told of each change.
    void advanceObjects(double time, double dt);
    bool stepping = false;  // inside stepObjects
    SbBool notifyingBeforeStep = FALSE;  // the root's notification, held off while stepping
    // Around the work of a step: the root's notification held off, then the transform nodes
    // written and the scene told once.
    void beginQuietStep();
    void endQuietStep();
    std::thread aside;      // running a step begun by startStep
    double asideTook = 0;
    bool asideRunning = false;
    std::vector<SceneGraphObject*> placedBodies;  // moved in the running step
    // Writes the transform nodes of placedBodies.
    void writePlacedTransforms();
    // The pass of `obj` against the asleep objects alone (asleepOnly), or against all.
    void detectCollisions(SceneGraphObject* obj, int next, bool asleepOnly);
    // Whether any listed object is asleep.
    bool anyAsleep() const;

    // Keeps a copy of record k, just answered, while the collision view asks for it.
    void keepAnswered(int k)
    {
        if (keepingAnswered) copyAnswered(k);
    }
    void copyAnswered(int k);
    bool keepingAnswered = false;
    std::vector<CollisionRecord> answered;  // of the last step, world frame; empty while not kept

    // Plays an explosion at `centre`: reuses the first finished sprite or makes a new one.
    void startExplosion(SbVec3f centre, float size, double time, double dt);

    // --- answering one contact (sgomanager_response) ---------------------------------------------
    // Answers record k of a non-missile contact between the objects at a and b (a static one
    // at a) and redoes the step of both.
    void answerContact(int k, int a, int b, bool oneStatic, double time, double dt);
    // The restitution that answers `record` at the start of the step as the manager's
    // restitution would answer it where the pair met; `approach` is their approach at the start.
    double restitutionAtStart(const CollisionRecord& record, double approach) const;
    // Moves the bodies of mesh contact `record` apart where the step that answered it leaves
    // them in each other; `foundAt` holds where its first and second object were when the
    // contact was found.
    void separate(const CollisionRecord& record, const Placement foundAt[2]);
    // How far the points of a contact lie across its normal from its point.
    static float patchReach(const CollisionRecord& record);
    // How deep the corners of `obj`'s mesh within `reach` across N of `plane` lie beyond the
    // plane along towards · N (world units; 0 when none does).
    static float depthUnder(const SceneGraphObject* obj, const SbVec3f& plane, const SbVec3f& N, float towards,
                            float reach);
    // Moves a body by `d`, trading the height it gains for motion; `startsThere` moves the pose
    // its step is redone from as well.
    void moveOut(SceneGraphObject* obj, const SbVec3f& d, bool startsThere);
    // Takes out what two bodies' material points at the contact of `record`, moved by `shift`,
    // still approach each other along its normal by an impulse without bounce.
    void stopApproach(SceneGraphObject* first, SceneGraphObject* second, const CollisionRecord& record,
                      const SbVec3f& shift);
    // Whether contacts are answered over patches of points (contactimpulse.h): when they lose
    // speed or grip, or the bodies are damped (a spiked body rocked on its single point for
    // ever at large steps). Perfectly elastic, frictionless, undamped contacts keep the single
    // point.
    bool answersPatches() const { return restitution < 1 || friction > 0 || damping > 0; }
    // Whether bodies can come to rest: damped, or on contacts that lose speed or grip. Only
    // then do resting pairs stop bouncing, get moved apart, and fall asleep.
    bool settles() const { return damping > 0 || answersPatches(); }
    // The points where the bodies of mesh contact `record` touch, its plane moved by `shift`.
    std::vector<Vec3d> patchOf(const CollisionRecord& record, const SbVec3f& shift) const;

    // What a pair pass reads of every listed object, side by side in list order, so that it
    // skips the partners whose volumes miss, and answers the usual pair of two bodies, without
    // visiting the objects themselves. Current only while stepObjects runs: a moving object's
    // entry is taken afresh after every integration, response or move of it in the step, and
    // those are the only pose changes in a step; an asleep object's stays as it fell asleep.
    struct alignas(64) PassVolume
    {
        // What every partner test reads, in one cache line.
        SbVec3f position;  // world frame
        float radius;
        float box[6];      // world frame: `bounds` where the object is now
        signed char boundsTest;
        signed char contactTest;
        bool still;  // static or asleep: a pair of still objects is not tested
        bool isRegion;
        bool isStatic;
        bool isCamera;
        bool hasShape;     // a collision shape is attached
        bool meshBoxValid;
        // Around both the sphere and `box` (the grid's box), and around the collision mesh
        // where the object is (the root box of its tree, when the placement is affine).
        float reach[6];
        float meshBox[6];
    };
    void takePassVolume(int index);
    // At the start of a step: every object's entry, the region identifiers of the bodies
    // forgotten, and the thinnest body, in one sweep; an asleep body's entry is kept.
    void startPass();
    // False only when the pass over this partner can do nothing: not two regions or a region
    // and a body (identifiers), and the inner volumes miss.
    bool mayMeet(int i, int j) const;
    // The pass of the object at i inside a step, read off the entries (sgomanager_pass).
    void passInStep(SceneGraphObject* obj, int i, bool asleepOnly);
    // The region-identifier rules of a pair with a region in it, inside a step.
    void regionPair(int i, int j);
    // Hands the pair to the contact rule: a ball contact of two ball-contact objects, else the
    // exact test.
    void contactOf(int i, int j, int contactTestI, int contactTestJ);
    // Whether the meshes of the objects at first and second may cross, judged without a walk
    // where one of them stays put (mayCross).
    bool meshesMayCross(int first, int second) const;
    std::vector<PassVolume> passVolumes;
    bool passVolumesCurrent = false;
    std::vector<char> regionIdsAdded;  // by list index: the manager gave the body identifiers
    PassGrid passGrid;  // the reaches of the non-region objects, by list index
    int stepsSinceRebuild = 0;  // of passGrid, whose cells follow the sizes of the boxes
    std::vector<const float*> passReaches;  // startPass' list for the grid, kept for its memory
    // After a detonation shifted the list: every entry afresh and the grid rebuilt.
    void takeAllPassVolumes();
    // The smallest positive thickness among the non-region objects (world units), 0 when none;
    // taken at the start of every step (startPass), an asleep body's thickness as it fell asleep.
    float thinnest = 0;
    std::vector<float> thickness;  // by list index
    // The list changed since the last step: everything by list index is taken afresh.
    bool listChanged = true;
    // By list index: how long each body has stayed still, from which pose, and whether it is
    // asleep. Rebuilt (everyone awake) whenever the list changed size.
    struct RestWatch
    {
        bool asleep = false;
        int island = -1;      // while asleep: the island it fell asleep with (`islands`)
        double stillFor = 0;  // seconds
        std::vector<int> touched;  // list indices of the bodies met since it came to rest
        SbVec3f position;     // world frame, where the body was when it last moved
        SbRotation orientation;
    };
    std::vector<RestWatch> rest;
    std::vector<std::vector<int>> islands;  // list indices of the bodies of each asleep island
    // At the start of a step: watches for every listed body; a velocity given to an asleep body
    // since the last step wakes its island.
    void keepRestWatches();
    // A contact between the objects at a and b is being answered: it wakes the island of either
    // if asleep, and joins the two for the islands.
    void touched(int a, int b);
    // Wakes the island of the body at `index` if it is asleep, each body watched afresh.
    void wakeIslandOf(int index);
    void wake(int index);
    void renumberIslands();
    void fallAsleep(int index, int island, double time);
    // Whether the still island of union-find root `root` rests on a static body (watchRest).
    bool restsOnSomething(int root, double dt);
    // At the end of a step of `dt`: islands that have stayed still fall asleep.
    void watchRest(double time, double dt);
    // Scratch of watchRest, kept for its memory.
    struct IslandScratch
    {
        std::vector<int> parent;   // union-find over list indices
        std::vector<char> ready;   // still long enough
        std::vector<char> held;    // touching a static or asleep body (by root after joining)
        std::vector<char> allReady;
        std::vector<int> id;       // asleep island given to each root
    };
    IslandScratch islandScratch;
    // By list index: whether a response has put the object back and moved it again in this
    // step (untested until the next pass); after a detonation, every object counts as moved.
    std::vector<char> redone;
    // Pairs not tested until apart; `launchedTogether` asks whether a pair is one of them.
    std::vector<std::pair<const SceneGraphObject*, const SceneGraphObject*>> ignoredPairs;
    bool launchedTogether(const SceneGraphObject* a, const SceneGraphObject* b) const;
    void forgetPairsApart();

    SoSeparator* root;                       // referenced for the manager's life
    std::unique_ptr<BodyBatches> batches;    // made by drawSharedMeshesTogether
    std::vector<SceneGraphObject*> sgoList;  // owned, in the order added
    std::vector<AnimatedSprite*> spriteList; // owned, never shrinks
    SceneGraphObject* controlled = nullptr;
    SceneGraphObject* cameraBody = nullptr;
    SceneGraphObject* fighter = nullptr;
    bool cameraControlled = false;
    bool fighterDestroyed = false;
    SoPerspectiveCamera* camera = nullptr;   // not referenced
    SoGroup* collisionRoot;                  // referenced; two separators, empty between tests
    SbVec3f gravity{0, 0, 0};  // acceleration given to every object before it is integrated
    float damping = 0.0f;      // damping given to every object before it is integrated
    float pointTolerance = 0.000001f;  // squared distance under which two points are one
    SoIntersectionDetectionAction* intersectionAction;  // owned
    int collisionCount = 0;    // impulse computations since start
    // Approach speed up to which a contact is answered without a bounce: what the external
    // acceleration adds in one step (0 without one). Set by resolveCollisions for each record.
    float restingSpeed = 0;
    // Whether the contact being answered bounced (came in faster than restingSpeed, with a
    // restitution above 0): a body moved out after a bounce pays for the lift.
    bool bounced = false;
    float restitution = 1;
    float friction = 0;
};
