#pragma once

#include <Inventor/SbLinear.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

#include "engine/collisionmesh.h"
#include "engine/contactimpulse.h"
#include "engine/meshtree.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ObjectLight;
class SGOManager;
class SoInput;
class SoMatrixTransform;
class SoSeparator;

// Mesh usage bits of loadMesh and attachShape.
enum MeshUsage { DISPLAY_SHAPE = 1, COLLISION_SHAPE = 2 };

// Roles of a simulated body (the `kind` field).
enum ObjectKind {
    KIND_SCENERY = 1,  // tunnel piece or fixed obstacle
    KIND_FIGHTER = 2,  // the player's craft: its control frame is turned against its orientation
    KIND_MISSILE = 3,  // detonates on contact
    KIND_CAMERA = 4,   // the free camera body: never collects region identifiers
    KIND_BODY = 5      // ordinary body
};

// ½ m |v|² + ½ ω · (I ω): the kinetic energy of a body of `mass` moving at `velocity` (world
// frame) and turning at `angularVelocity` (world frame), with I its world inertia tensor.
double kineticEnergy(float mass, const SbVec3f& velocity, const SbVec3f& angularVelocity,
                     const SbMatrix& worldInertia);

// One simulated rigid body: a closed mesh read from a VRML file, the scene nodes that place and
// draw it, its mass properties and its motion state.
//
// Built in two phases: default construction, then setters, loadMesh, and finally the manager's
// addObject, which takes ownership. Always created on the heap; the manager deletes it.
// Units: lengths in mesh-file units, time in seconds, angles in radians.
class SceneGraphObject
{
public:
    SceneGraphObject();
    // For a body whose drawn mesh and collision mesh come from two files; the collision mesh's
    // annotation is the one that stays in force.
    SceneGraphObject(const char* displayFile, const char* collisionFile, SbVec3f position,
                     SbVec3f velocity, float radius, float mass);
    // Takes the object out of its manager first, if it has one.
    virtual ~SceneGraphObject();

    SceneGraphObject(const SceneGraphObject&) = delete;
    SceneGraphObject& operator=(const SceneGraphObject&) = delete;

    // One step with linear damping: the position exact for the external acceleration, the
    // velocities by explicit Euler; `time` is not used here.
    virtual void integrate(double time, double dt);

    // --- meshes and scene nodes ---------------------------------------------------------------
    // Reads a VRML file found through Coin's input directories. Returns false, changing nothing,
    // when the file cannot be opened or does not parse. Usage 0 reads nothing and succeeds.
    bool loadMesh(const char* fileName, int usage, bool readMassProperties);
    // Reads a whole mesh graph and checks that its faces index only what the file lists.
    // Returns it referenced once, or null (after a line on stderr naming `name`).
    static SoSeparator* readMesh(SoInput& input, const char* name);
    // `name` names the mesh in messages (its file).
    void attachShape(SoSeparator* shape, int usage, bool readMassProperties, const char* name = nullptr);
    // Reads the "IT&BB" mass-property annotation from a freshly read graph, if it has one. A
    // node whose tensor cannot be a body's (massproperties.h), or read while the mass is not
    // positive, is ignored with a line on stderr naming `name`.
    void readMassProperties(SoSeparator* root, const char* name = nullptr);
    // The 16 values of a graph's mass-property node (its first WorldInfo, titled "IT&BB", with 16
    // entries), as floats. False when there is none, or when an entry is not a finite number:
    // then `bad`, when given, names that entry.
    static bool readAnnotation(SoSeparator* root, float values[16], const char** bad = nullptr);
    // Inverse of the body inertia tensor (mass × per-unit-mass tensor); refreshed after every
    // change of inertia or mass.
    void computeInverseInertia();
    // Works out the placement of the pose. Outside a step it is written into the transform node
    // at once; inside one (the manager's placesQuietly) the node is written when the step ends
    // (writeTransform), once however often the body moved in it.
    void updateTransform();
    // Writes the placement into the transform node, if it is not there yet, without notifying
    // the graph above; the manager calls it for every body moved in a step, when the step ends.
    void writeTransform();
    // Asks the processor for the memory that writeTransform, or a body's pass (its motion, pose
    // and boxes), or a region's visit (its identifiers) will touch: with thousands of bodies it
    // is not in the cache, and asked for early it arrives while other work goes on.
    void prefetchPlacement() const;  // the members writeTransform reads
    void prefetchTransform() const;  // the node: after prefetchPlacement has had time to arrive
    void prefetchPassState() const;
    void prefetchMeshState() const;  // what an exact test reads of the body: mesh, pose, placement
    void prefetchRegionIds() const { __builtin_prefetch(&regionIds, 1); }
    SoSeparator* getGraph() const { return graph; }
    SoMatrixTransform* getTransform() const { return transform; }
    SoSeparator* getCollisionShape() const { return collisionShape; }
    SoSeparator* getDisplayShape() const { return displayShape; }
    // The name of the mesh file the body was made from, as loadMesh was given it (or as the
    // caller of attachShape sets it); empty when unknown.
    const std::string& getMeshName() const { return meshName; }
    void setMeshName(const std::string& name) { meshName = name; }
    // Corners of the collision mesh's triangles in the object's own frame (before scaling),
    // three per triangle; gathered when the collision mesh is attached.
    const std::vector<SbVec3f>& getCollisionTriangles() const { return collisionMesh->triangles; }
    // Each corner of those triangles once.
    const std::vector<SbVec3f>& getCollisionCorners() const { return collisionMesh->corners; }
    // Bounding-volume tree over those triangles, built when the collision mesh is attached.
    const MeshTree& getCollisionTree() const { return collisionMesh->tree; }
    // Both, shared with every other body of the same triangles.
    const CollisionMesh& getCollisionMesh() const { return *collisionMesh; }
    // The placement that updateTransform last worked out (row-vector matrix: world point = mesh
    // point · placement); in the transform node too, except inside a step.
    const SbMatrix& getPlacement() const { return placement; }
    // The same placement taken apart into scale and turn, worked out once per pose.
    const MeshPose& getPose() const;
    // World boxes of the collision tree's nodes at that placement (placeNodeBoxes), worked out
    // once per placement: against a body that stays put, a test sees from them alone that
    // nothing of it comes near another body. Empty when the placement is not affine.
    const std::vector<float>& getWorldNodeBoxes() const;
    // A number that no other object, nor this one with another collision mesh, has had in this
    // process: work kept for one object's mesh is never taken for another that happens to come
    // to the same address. It changes whenever a collision mesh is attached.
    std::uint64_t getSerial() const { return serial; }

    // --- configuration ---------------------------------------------------------------------------
    void setBoundsTest(int test) { boundsTest = test; }
    int getBoundsTest() const { return boundsTest; }
    void setContactTest(int test) { contactTest = test; }
    int getContactTest() const { return contactTest; }
    void setKind(int k) { kind = k; }
    int getKind() const { return kind; }
    void setRegion(bool region) { regionFlag = region; }
    bool isRegion() const { return regionFlag; }
    void setStatic(bool fixed) { staticFlag = fixed; }
    bool isStatic() const { return staticFlag; }
    void setScale(float x, float y, float z) { scale.setValue(x, y, z); }
    SbVec3f getScale() const { return scale; }
    void setMass(float m);
    float getMass() const { return mass; }
    void setRadius(float r) { radius = r; }
    float getRadius() const { return radius; }
    void setRegionRadius(float r) { regionRadius = r; }
    float getRegionRadius() const { return regionRadius; }
    void setBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    float getBound(int index) const { return bounds[index]; }
    void setRegionBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    float getRegionBound(int index) const { return regionBounds[index]; }
    // How thin the body is in any direction (world units), and so how far it may move between
    // two tests without passing through a surface unseen: the smallest width of its collision
    // mesh over all directions (a lower bound within 2 %), at the scale it was attached with,
    // or without one the smallest extent of `bounds`.
    float getThickness() const;
    // The distance of the farthest corner of `bounds` from the centre (world units).
    float getCornerDistance() const;
    // How far any point of the body can move in a step of `dt` seconds from its present motion
    // (world units): |v| dt + ½ |f| dt² for the centre, and |ω| dt times the corner distance
    // for the turn.
    float travelInStep(double dt) const;
    // `bounds` (or `regionBounds`) turned and moved to where the object is, as the smallest
    // world-frame axis-aligned box around them; worked out once per pose, not once per pair.
    void getWorldBounds(bool region, float out[6]) const;
    SbMatrix getInertia() const { return inertia; }
    SbMatrix getInverseInertia() const { return inverseInertia; }
    SbMatrix getWorldInverseInertia() const { return worldInverseInertia; }
    // World inertia tensor R · (mass × inertia) · Rᵀ, the inverse of worldInverseInertia.
    SbMatrix getWorldInertia() const;
    void addLight(ObjectLight* light) { lights.push_back(light); }
    // Hands the carried lights the pose an integration inside a step running on a thread of
    // its own kept for them (their nodes are the scene graph's, which only the drawing thread
    // may touch); the manager calls it when that step ends.
    void placeLights();
    void setManager(SGOManager* m) { manager = m; }
    SGOManager* getManager() const { return manager; }

    // --- region identifiers --------------------------------------------------------------------
    void setId(int id) { regionIds.assign(id); }
    void resetRegionIds() { regionIds.assign(-1); }
    void addRegionId(int id) { regionIds.push_back(id); }
    int regionIdCount() const { return regionIds.size(); }
    int regionId(int index) const { return regionIds[index]; }

    // --- motion state ----------------------------------------------------------------------------
    void setPosition(float x, float y, float z) { position.setValue(x, y, z); }
    void setPosition(SbVec3f p) { position = p; }
    SbVec3f getPosition() const { return position; }
    SbVec3f getPreviousPosition() const { return previousPosition; }
    void restorePosition() { position = previousPosition; }
    void setVelocity(float x, float y, float z) { velocity.setValue(x, y, z); }
    void setVelocity(SbVec3f v) { velocity = v; }
    SbVec3f getVelocity() const { return velocity; }
    void setAngularVelocity(float x, float y, float z) { angularVelocity.setValue(x, y, z); }
    void setAngularVelocity(SbVec3f w) { angularVelocity = w; }
    SbVec3f getAngularVelocity() const { return angularVelocity; }
    void setAngularMomentum(SbVec3f l) { angularMomentum = l; }
    SbVec3f getAngularMomentum() const { return angularMomentum; }
    // Takes the motion state back to the start of the last integration, for a response that
    // answers a contact and then redoes that step from its start: the velocities lose what the
    // step's accelerations added to them (whatever else changed them since, such as steering or
    // an impulse, stays), and the world tensors and the angular momentum are taken at the
    // orientation the step began from, where the velocities belong. The pose itself is put back
    // by restorePosition and restoreOrientation. Does nothing when the step's accelerations
    // changed nothing and the body did not turn, and nothing a second time.
    void rewindStepAcceleration();
    void setForce(float x, float y, float z) { force.setValue(x, y, z); }
    SbVec3f getForce() const { return force; }
    // A force (world frame, mass times acceleration) acting at `point` (world frame) for `dt`
    // seconds, given at once as its impulse F dt: the velocity changes by F dt / m and the
    // angular velocity by I⁻¹ ((point − position) × F) dt, with I the world inertia tensor. A
    // static object does not move.
    void applyForceAt(const SbVec3f& force, const SbVec3f& point, double dt);
    void setDamping(float d) { damping = d; }
    float getDamping() const { return damping; }
    SbRotation getOrientation() const { return orientation; }
    SbRotation getControlOrientation() const { return controlOrientation; }
    // Puts the orientation back; the control frame keeps the value of the undone orientation.
    void restoreOrientation() { orientation = previousOrientation; }
    SbRotation getPreviousOrientation() const { return previousOrientation; }
    // The body as an impulse sees it, turned as `turn` (the pose the answered step restarts
    // from, or the pose now) about its centre where it is now; a static body does not move.
    ImpulseBody impulseBody(const SbRotation& turn) const;
    // Takes the velocities an impulse left in `body`, and the angular momentum they give with
    // the body turned as `turn`.
    void takeVelocities(const ImpulseBody& body, const SbRotation& turn);

    // --- control frame and steering ----------------------------------------------------------
    SbVec3f dirVec() const { return frameAxis(SbVec3f(0, 0, 1)); }
    SbVec3f upVec() const { return frameAxis(SbVec3f(0, 1, 0)); }
    SbVec3f leftVec() const { return frameAxis(SbVec3f(1, 0, 0)); }
    // Unit velocity, or dirVec() at rest.
    SbVec3f directionOfMotion() const;
    void setOrientation(const SbRotation& rotation);
    void setOrientation(SbVec3f axis, float angle);
    // Turns about a world axis, after the current orientation.
    void rotate(SbVec3f axis, float angle);
    void rotateAboutUp(float angle) { rotate(upVec(), angle); }
    void rotateAboutLeft(float angle) { rotate(leftVec(), angle); }
    void rotateAboutDir(float angle) { rotate(dirVec(), angle); }
    void addSpinAboutUp(float k) { angularVelocity += leftVec().cross(k * dirVec()); }
    void addSpinAboutLeft(float k) { angularVelocity += dirVec().cross(k * upVec()); }
    void addSpinAboutDir(float k) { angularVelocity += leftVec().cross(k * upVec()); }
    void translate(SbVec3f d) { position += d; }
    // Moves the position the last integration began from by `d`: a step redone from there
    // after the body was moved out of another keeps the move.
    void translateStart(SbVec3f d) { previousPosition += d; }

private:
    void buildSceneNodes();
    SbMatrix bodyInertia() const;  // body frame, mass × inertia
    void refreshControlFrame();
    SbVec3f frameAxis(SbVec3f local) const;

    std::uint64_t serial = nextSerial++;
    static std::uint64_t nextSerial;
    SGOManager* manager = nullptr;          // set and cleared by the manager only
    SoSeparator* graph = nullptr;           // referenced by the object
    SoMatrixTransform* transform = nullptr; // not referenced: first child of graph
    SoSeparator* displayShape = nullptr;    // not referenced: a child of graph
    SoSeparator* collisionShape = nullptr;  // referenced by the object, not in graph
    std::string meshName;
    // Shared with the other bodies of the same triangles; never null.
    std::shared_ptr<const CollisionMesh> collisionMesh = shareCollisionMesh({});
    float meshWidth = 0;  // world units: the collision mesh's smallest width, scaled; 0 without one
    SbMatrix placement = SbMatrix::identity();  // as last written into `transform`
    // The pose `placement` was made from, when placedValid (compared as bits: no padding).
    struct Placed
    {
        SbVec3f position;
        SbRotation orientation;
        SbVec3f scale;
        SbRotation scaleOrientation;
    };
    static_assert(sizeof(Placed) == 2 * sizeof(SbVec3f) + 2 * sizeof(SbRotation), "no padding");
    Placed placed;
    bool placedValid = false;
    bool nodeStale = false;  // the placement waits for writeTransform
    mutable MeshPose pose;                      // of `placement` when poseCurrent
    mutable bool poseCurrent = true;
    mutable std::vector<float> worldNodeBoxes;  // of `placement` when nodeBoxesCurrent
    mutable bool nodeBoxesCurrent = false;
    SbVec3f scale{1, 1, 1};
    int boundsTest = 2;   // 1 bounding ball, 2 bounding box
    int contactTest = 1;  // 1 exact mesh test, 2 ball contact
    int kind = KIND_BODY;
    bool regionFlag = false;
    bool staticFlag = false;
    // A body's identifiers are forgotten and given again by every step's passes: the first few
    // live inside the object, where the pass reads its other fields anyway, and not in a list
    // of their own elsewhere in memory (one more cache miss per body and step).
    class RegionIds
    {
    public:
        void assign(int id)
        {
            inside[0] = id;
            count = 1;
            beyond.clear();
        }
        void push_back(int id)
        {
            if (count < INSIDE)
                inside[count] = id;
            else
                beyond.push_back(id);
            ++count;
        }
        int size() const { return count; }
        int operator[](int k) const { return k < INSIDE ? inside[k] : beyond[k - INSIDE]; }

    private:
        static constexpr int INSIDE = 3;
        int inside[INSIDE] = {-1, -1, -1};
        int count = 0;
        std::vector<int> beyond;  // those after the first INSIDE
    };
    RegionIds regionIds;
    float radius = 1.0f;
    float regionRadius = 1.0f;
    float bounds[6] = {-1, -1, -1, 1, 1, 1};        // body frame, min xyz then max xyz
    float regionBounds[6] = {-1, -1, -1, 1, 1, 1};  // body frame, same layout
    // The world boxes of `bounds` (0) and `regionBounds` (1) and the pose they were made for.
    struct WorldBox
    {
        bool valid = false;
        SbVec3f position;
        SbRotation orientation;
        float box[6];
    };
    mutable WorldBox worldBoxes[2];
    std::vector<ObjectLight*> lights;               // not owned
    bool lightsWaiting = false;                     // lightPosition and lightDirection not handed on
    SbVec3f lightPosition, lightDirection;
    float mass = 10.0f;
    SbVec3f position{0, 0, 0};          // world position of the centre of mass
    SbVec3f previousPosition{0, 0, 0};  // position at the start of the last step
    SbVec3f velocity{0, 0, 0};          // world frame, units per second
    SbVec3f angularVelocity{0, 0, 0};   // world axis × radians per second
    SbVec3f angularMomentum{0, 0, 0};   // world frame
    SbVec3f linearAcceleration{0, 0, 0};
    SbVec3f angularAcceleration{0, 0, 0};
    SbVec3f stepVelocityChange{0, 0, 0};  // world frame: linearAcceleration × the last step
    SbVec3f stepSpinChange{0, 0, 0};      // world frame: angularAcceleration × the last step
    float stepTurn = 0;                   // radians turned in the last step
    SbVec3f force{0, 0, 0};   // external acceleration (not divided by the mass)
    SbVec3f torque{0, 0, 0};  // external angular acceleration
    float damping = 0.0f;     // linear drag, 1/s
    SbRotation orientation;   // body to world
    SbRotation previousOrientation;
    SbRotation controlOrientation;  // frame of dirVec, upVec, leftVec
    SbRotation scaleOrientation;
    SbMatrix inertia;              // body frame, per unit mass, about the centre of mass, at the
                                   // body's scale (world units squared)
    SbMatrix inverseInertia;       // body frame, inverse of mass × inertia
    Mat3d exactInverseInertia;     // the same, unrounded: for the impulses
    SbMatrix worldInverseInertia;  // world frame

    friend class SceneGraphObjectTestAccess;
};
