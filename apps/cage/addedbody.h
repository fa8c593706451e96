#pragma once

// --add FILE: a mesh of the user's, annotated with its mass properties (by `inertial`), dropped
// into the box as one more body: kind 5, mass 1, at a free place inside the box, with a small
// random velocity from the run's seed. A mesh larger than the shipped bodies is scaled down to
// their size; a smaller one keeps its own.

#include <Inventor/SbVec3f.h>

#include <string>
#include <vector>

class SGOManager;

namespace cage {

const float ADDED_MASS = 1;
const float MAX_ADDED_RADIUS = 5;  // world units: a fifth of the box's half width

struct Ball
{
    SbVec3f centre;
    float radius;
};

// The place for a ball of `radius` inside the box from `low` to `high` (world frame) that is
// nearest the box's centre among the points of a regular lattice and clear of every ball of
// `others` and of the walls. False when no lattice point is.
bool findFreePlace(SbVec3f low, SbVec3f high, float radius, const std::vector<Ball>& others,
                   SbVec3f& place);

// Reads `file`, checks its annotation, and adds the body to `manager` at a free place inside the
// manager's first region object (the box), with the identifier `nextId++`. False, with `error`
// set to one line and nothing added, when the file cannot be read, has no usable annotation, or
// finds no room.
bool addMeshBody(SGOManager& manager, const std::string& file, int& nextId, std::string& error);

}  // namespace cage
