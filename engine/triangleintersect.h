#pragma once

#include <Inventor/SbVec3f.h>

// Whether two triangles cross, decided from the signs of orientation determinants alone, so that
// the answer depends only on the corners and not on the order in which the triangles are given.
//
// Only a crossing counts, as in Coin's intersection action: the two triangles must pass through
// each other's planes (each has corners strictly on both sides of the other's plane) and their
// segments on the line where the planes meet must overlap over a positive length. Triangles
// that merely touch (a corner on the other's face, an edge lying in the other's plane, edges
// meeting in one point) do not cross. Coplanar triangles cross when an edge of one passes
// through an edge of the other (see crossCoplanar).
bool trianglesCross(const SbVec3f a[3], const SbVec3f b[3]);
