/*
 * Holds the three scene tables and turns their rows into simulated bodies. Small helpers fill the
 * rows, and configure applies the settings that must precede the mesh. buildScene then loads,
 * places and registers a whole table, while buildBody makes a single body that its caller
 * positions and hands over.
 */
#include "apps/cage/scene.h"

#include "engine/objectlight.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"

namespace cage {
namespace {

const float HALF_TURN = 3.1415927f;
const float QUARTER_TURN = 1.5707964f;
const int BOTH = DISPLAY_SHAPE | COLLISION_SHAPE;
const SbVec3f ZERO(0, 0, 0);
const SbVec3f Y_AXIS(0, 1, 0);

// The closed box every program flies in: the cube mesh at a tenth of its size, fixed, a region.
BodyRow box()
{
    return {"Cube.wrl", BOTH, KIND_SCENERY, UNSET, UNSET, true, KEEP, KEEP, ZERO, true, ZERO,
            0, ZERO, 0, ZERO, 0.1f, false, false};
}

// A ball body of mass 100 seen from (0, 0, 70), looking at the box's centre.
BodyRow cameraBody()
{
    return {"Camera.wrl", COLLISION_SHAPE, KIND_CAMERA, 1, 2, false, 100, KEEP,
            SbVec3f(0, 0, 70), false, ZERO, HALF_TURN, Y_AXIS, 0, ZERO, 1, false, true};
}

// A moving body's row: bounds test 1, contact test left at the default, no rotation. The velocity
// is set even when it is zero, as for the ring.
BodyRow body(const char* mesh, int kind, float mass, float radius, SbVec3f position,
             SbVec3f velocity, float scale, bool light)
{
    return {mesh, BOTH, kind, 1, UNSET, false, mass, radius, position, true, velocity,
            0, ZERO, 0, ZERO, scale, light, false};
}

Table shapes()
{
    BodyRow diamond = body("Diamond.wrl", KIND_SCENERY, 80, KEEP, SbVec3f(0, 0, -10),
                           SbVec3f(0, 0, -5), 0.03f, false);
    // Set on the finished row because body() leaves both rotations at zero; configure applies this
    // one before the mesh is loaded.
    diamond.orientationAngle = QUARTER_TURN;
    diamond.orientationAxis = SbVec3f(1, 0, 0);
    return {box(),
            body("Kvadr.wrl", KIND_SCENERY, 60, 20, SbVec3f(10, 10, -10), SbVec3f(2, 2, -3), 0.03f, true),
            body("Missile.wrl", KIND_SCENERY, 10, 20, SbVec3f(10, -10, 10), SbVec3f(3, -2, 3), 0.03f, false),
            diamond,
            body("Pyramid.wrl", KIND_SCENERY, 80, KEEP, SbVec3f(-10, -10, -10), SbVec3f(-5, 5, -5), 0.03f, false),
            body("Caltrop.wrl", KIND_SCENERY, 120, KEEP, SbVec3f(-10, -10, 10), SbVec3f(0, -2, 5), 0.03f, false),
            body("Ring.wrl", KIND_SCENERY, 50, KEEP, ZERO, ZERO, 0.03f * 3, false),
            cameraBody()};
}

Table blocks()
{
    return {box(),
            body("Kostka.wrl", KIND_BODY, 100, 20, SbVec3f(-10, 0, 10), SbVec3f(0, 10, 0), 0.03f, true),
            body("Kostka.wrl", KIND_BODY, 10, 20, SbVec3f(10, 10, -10), SbVec3f(0, 10, 10), 0.03f, false),
            body("Kostka.wrl", KIND_BODY, 50, 20, SbVec3f(0, -10, 0), SbVec3f(-5, 5, 0), 0.03f, true),
            body("Kostka.wrl", KIND_BODY, 50, 20, SbVec3f(0, 10, 10), SbVec3f(-5, 5, 0), 0.03f, false),
            cameraBody()};
}

Table craft()
{
    BodyRow bomber = body("Bomber.wrl", KIND_FIGHTER, 100, 20, ZERO, SbVec3f(0, 10, 0), 0.05f, true);
    // Minus a tenth of pi, or -18 degrees, about z. As a turn and not an orientation, it goes
    // through rotate once the mesh is loaded.
    bomber.turnAngle = -0.31415927f;
    bomber.turnAxis = SbVec3f(0, 0, 1);
    return {box(), bomber, cameraBody()};
}

// The settings of a row that come before the mesh is loaded, in the order the scenes rely on:
// the scale and the mass must precede loadMesh, which scales the annotation's bounds and
// derives the inverse inertia from the mass.
void configure(SceneGraphObject& obj, const BodyRow& row, int id)
{
    if (row.regionAndStatic) {
        obj.setRegion(true);
        obj.setStatic(true);
    }
    if (row.boundsTest != UNSET) obj.setBoundsTest(row.boundsTest);
    if (row.contactTest != UNSET) obj.setContactTest(row.contactTest);
    obj.setKind(row.kind);
    obj.setId(id);
    // Only a starting value: the mesh's annotation, read later, replaces it.
    if (row.radius != KEEP) obj.setRadius(row.radius);
    if (row.mass != KEEP) obj.setMass(row.mass);
    // The camera body's pose is left out here, since buildScene sets it after loading; buildBody
    // never sets it.
    if (!row.isCameraBody) {
        obj.setPosition(row.position);
        if (row.orientationAngle != 0) obj.setOrientation(row.orientationAxis, row.orientationAngle);
    }
    if (row.setsVelocity) obj.setVelocity(row.velocity);
    obj.setScale(row.scale, row.scale, row.scale);
}

}  // namespace

// The caller owns the result until it passes it to a manager. The row's light is not attached
// here.
SceneGraphObject* buildBody(const BodyRow& row, int id)
{
    auto* obj = new SceneGraphObject;
    configure(*obj, row, id);
    if (!obj->loadMesh(row.mesh, row.usage, true)) {
        delete obj;
        return nullptr;
    }
    if (row.turnAngle != 0) obj->rotate(row.turnAxis, row.turnAngle);
    return obj;
}

// These must stay below ZERO and Y_AXIS: objects in one source file are initialised in order of
// definition, and the rows copy those vectors.
const Table SHAPES = shapes();
const Table BLOCKS = blocks();
const Table CRAFT = craft();

SceneGraphObject* buildScene(SGOManager& manager, const Table& table, ObjectLight* light,
                             int& nextId)
{
    SceneGraphObject* camera = nullptr;
    for (const BodyRow& row : table) {
        auto* obj = new SceneGraphObject;
        // Each row uses one identifier, the box included: BLOCKS has six rows, so starting from 1
        // the box gets 1, the cubes 2 to 5, the camera body 6, and nextId ends at 7.
        configure(*obj, row, nextId++);
        app::loadSceneMesh(*obj, row.mesh, row.usage);
        if (row.isCameraBody) {
            obj->setPosition(row.position);
            obj->setOrientation(row.orientationAxis, row.orientationAngle);
            camera = obj;
        }
        if (row.turnAngle != 0) obj->rotate(row.turnAxis, row.turnAngle);
        // Two cubes in BLOCKS are marked, so both receive the same light object; with a null light
        // no body gets one.
        if (row.carriesLight && light) obj->addLight(light);
        manager.addObject(obj);
    }
    // A table without a camera row leaves the controlled object as it was and returns null.
    if (camera) {
        manager.setCameraBody(camera);
        manager.controlCameraBody();
    }
    return camera;
}

}  // namespace cage
