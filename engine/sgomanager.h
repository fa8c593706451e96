#pragma once

#include <Inventor/SbVec3f.h>
#include <Inventor/collision/SoIntersectionDetectionAction.h>

#include "engine/passgrid.h"

#include <vector>

class AnimatedSprite;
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

    // --- parameters and references ------------------------------------------------------------
    void setGravity(float x, float y, float z) { gravity.setValue(x, y, z); }
    SbVec3f getGravity() const { return gravity; }
    float getDamping() const { return damping; }
    void setDamping(float d) { damping = d; }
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

    // --- collision view ------------------------------------------------------------------------
    // While kept, a copy of every record answered in a step stays until the next step begins, so
    // that the contacts the engine saw can be drawn. Off by default, and then the step does no
    // work for it. Kept records have their contact point and, unless a missile's, their normal:
    // a ball contact gets the point on the line between the centres and that line as its normal.
    void keepAnsweredContacts(bool keep);
    bool keepsAnsweredContacts() const { return keepingAnswered; }
    const std::vector<CollisionRecord>& getAnsweredContacts() const { return answered; }

    // --- stepping --------------------------------------------------------------------------------
    // `time`: absolute time in seconds; `dt`: time step in seconds.
    void step(double time, double dt);
    void stepObjects(double time, double dt);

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

private:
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

    // The inner bounding volumes of every listed object, side by side in list order, so that a
    // pair pass skips the partners whose volumes miss without visiting the objects themselves.
    // Current only while stepObjects runs: it takes them afresh at its start and after every
    // integration it or the resolution runs, and those are the only pose changes in a step.
    struct PassVolume
    {
        SbVec3f position;  // world frame
        float radius;
        float box[6];      // world frame: `bounds` where the object is now
        float reach[6];    // world frame: around both the sphere and `box`
        int boundsTest;
        bool isStatic;
        bool isRegion;
    };
    void takePassVolume(int index);
    void takeAllPassVolumes();
    // False only when the pass over this partner can do nothing: not two regions or a region
    // and a body (identifiers), and the inner volumes miss.
    bool mayMeet(int i, int j) const;
    std::vector<PassVolume> passVolumes;
    bool passVolumesCurrent = false;
    PassGrid passGrid;  // the reaches of the non-region objects, by list index

    SoSeparator* root;                       // referenced for the manager's life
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
};
