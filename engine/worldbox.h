#pragma once

#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

// Axis-aligned world-frame box of a body-frame box: the box is turned by the body's orientation
// and moved to its position, and the result is the smallest axis-aligned box around the eight
// turned corners. Layout of both boxes: minimum x, y, z, then maximum x, y, z.
//
// Each world coordinate of a corner is a sum of one term per body axis, so its minimum over the
// eight corners is the sum of the smaller term per axis (likewise for the maximum). With the
// identity orientation the terms are exact and the box is the stored one moved to the position.
inline void worldBox(const float local[6], const SbRotation& orientation, const SbVec3f& position,
                     float out[6])
{
    // Coin fills the row-vector matrix: world[j] = sum over i of local[i] * m[i][j].
    SbMatrix turn;
    orientation.getValue(turn);
    const SbMat& m = turn.getValue();  // SbMatrix's own element access is a library call
    for (int j = 0; j < 3; ++j) {
        float lo = 0;
        float hi = 0;
        for (int i = 0; i < 3; ++i) {
            const float a = local[i] * m[i][j];
            const float b = local[3 + i] * m[i][j];
            lo += a < b ? a : b;
            hi += a < b ? b : a;
        }
        out[j] = lo + position[j];
        out[3 + j] = hi + position[j];
    }
}

// Strict overlap on every axis: boxes that only touch do not overlap.
inline bool boxesOverlap(const float x[6], const float y[6])
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(y[3 + axis] > x[axis] && y[axis] < x[3 + axis])) return false;
    return true;
}
