#pragma once

// Grab and drag (box programs): the left button held over a body picks it, by a ray from the
// camera through the cursor against the bodies' triangles; while the button is held, a spring
// and a damper at the grab point pull it toward the point under the cursor on the plane through
// the grab point that faces the camera. It is a force, given before each step as its impulse, so
// the body still collides, turns and meets the walls as any body does; release lets go. A line
// from the grab point to the cursor shows it.
//
// The spring is tuned to the body: its stiffness and damping are the effective mass at the grab
// point (the mass matrix a push there meets, mass and inertia together) times ω² and 2ζω, so
// that light and heavy bodies follow the cursor alike, critically damped, at ω = 2π · 3 Hz. It
// is integrated implicitly over the frame's step (the point's velocity at the end of the step
// is the one the spring and damper give it there), which stays stable at any step up to the
// 0.1 s cap; the pull is bounded by MAX_SPEED, and the step's sub-stepping bounds the travel
// per part by the body's thickness, so a hard drag cannot pull a body through a wall. While
// held, the body's spin decays at ANGULAR_DRAG, so a body held off its centre settles instead
// of swinging for ever; the grab point's own velocity is left to the spring.

#include <Inventor/SbVec3f.h>

class SGOManager;
class SceneGraphObject;
class SoCamera;
class SoCoordinate3;
class SoNode;
class SoSwitch;

class Grab
{
public:
    static constexpr float FREQUENCY = 3;       // Hz: how fast the grab point follows the cursor
    static constexpr float DAMPING_RATIO = 1;   // critical
    static constexpr float MAX_SPEED = 100;     // world units per second the spring asks at most
    static constexpr float ANGULAR_DRAG = 2;    // 1/s on the spin of a held body

    Grab();
    ~Grab();
    Grab(const Grab&) = delete;
    Grab& operator=(const Grab&) = delete;

    SoNode* getGraph() const;  // referenced by the tool for its life

    // Before the step of `dt` seconds: takes hold on a press of the button over a body, lets go
    // on its release, and pulls the held body. Reads the cursor while the button is held.
    void beforeStep(SGOManager& manager, const SoCamera& camera, bool buttonHeld, double dt);
    // After the step: the line follows the body.
    void draw(const SGOManager& manager);
    // Lets go (before the scene is rebuilt).
    void release();
    // The held body, or null.
    const SceneGraphObject* held(const SGOManager& manager) const;

    // One step's hold of `body` at its world `point` toward `target`: the pull below as a force
    // at the point, and the decay of the body's turn about the point. Public for tests.
    static void pull(SceneGraphObject& body, const SbVec3f& point, const SbVec3f& target, double dt);
    // The force (world frame) that pulls a body toward `target` at `point` of it over a step of
    // `dt`: the implicit spring and damper above. Public for tests.
    static SbVec3f pullForce(const SceneGraphObject& body, const SbVec3f& point, const SbVec3f& target,
                             double dt);

private:
    bool takeHold(SGOManager& manager, const SoCamera& camera);
    SbVec3f grabPoint(const SceneGraphObject& body) const;

    const SceneGraphObject* body = nullptr;  // not owned; checked against the manager's list
    SbVec3f local{0, 0, 0};                  // the grab point, body frame (world scale)
    float depth = 0;                         // of the grab plane along the camera's view
    SbVec3f target{0, 0, 0};                 // world frame: where the cursor points on the plane
    bool wasHeld = false;
    SoSwitch* graph;       // referenced
    SoCoordinate3* line;   // not referenced: a child of graph
};
