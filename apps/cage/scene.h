#pragma once

// The box scenes: one table row per body, built the same way by the programs, the tests and the
// benchmarks.
#include <Inventor/SbVec3f.h>

#include <vector>

class ObjectLight;
class SGOManager;
class SceneGraphObject;

namespace cage {

// A value the row does not set keeps the body's default.
const int UNSET = -1;
const float KEEP = -1.0f;

struct BodyRow
{
    const char* mesh;
    int usage;                 // DISPLAY_SHAPE | COLLISION_SHAPE, or COLLISION_SHAPE alone
    int kind;
    int boundsTest;            // or UNSET
    int contactTest;           // or UNSET
    bool regionAndStatic;      // the box itself
    float mass;                // or KEEP
    float radius;              // or KEEP (the mesh's annotation replaces it)
    SbVec3f position;
    bool setsVelocity;
    SbVec3f velocity;
    float orientationAngle;    // 0: orientation not set
    SbVec3f orientationAxis;
    float turnAngle;           // turned with rotate after loading; 0: no turn
    SbVec3f turnAxis;
    float scale;
    bool carriesLight;         // carries the program's point light
    bool isCameraBody;         // position and orientation follow the mesh; the view comes from it
};

using Table = std::vector<BodyRow>;

extern const Table SHAPES;  // cage-shapes: six assorted shapes
extern const Table BLOCKS;  // cage-blocks: four cubes
extern const Table CRAFT;   // cage-craft: one aircraft

// One body of `row`, its mesh loaded (null, after a line on stderr, when it cannot be), with the
// identifier `id`; not yet handed to a manager.
SceneGraphObject* buildBody(const BodyRow& row, int id);

// Creates the table's bodies in order, with identifiers from `nextId`, hands them to `manager`
// and makes the camera body the controlled object. Returns the camera body.
SceneGraphObject* buildScene(SGOManager& manager, const Table& table, ObjectLight* light,
                             int& nextId);

}  // namespace cage
