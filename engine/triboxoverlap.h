#pragma once

#include <Inventor/SbVec3f.h>

#include <algorithm>
#include <cmath>

// Whether a triangle and an axis-aligned box share a point (touching counts), by the separating
// axis test: the box's three axes, the triangle's normal, and the nine cross products of the
// triangle's edges with the box's axes. `box`: minimum x, y, z, then maximum x, y, z.
inline bool triangleMeetsBox(const SbVec3f& a, const SbVec3f& b, const SbVec3f& c, const float box[6])
{
    const SbVec3f centre((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
    const float half[3] = {(box[3] - box[0]) / 2, (box[4] - box[1]) / 2, (box[5] - box[2]) / 2};
    const SbVec3f v[3] = {a - centre, b - centre, c - centre};

    // The box's own axes: the triangle's extent against the box's.
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = std::min({v[0][axis], v[1][axis], v[2][axis]});
        const float hi = std::max({v[0][axis], v[1][axis], v[2][axis]});
        if (lo > half[axis] || hi < -half[axis]) return false;
    }

    // An axis separates when the triangle's projection and the box's projection do not meet.
    auto separates = [&](const SbVec3f& axis) {
        const float p0 = axis.dot(v[0]), p1 = axis.dot(v[1]), p2 = axis.dot(v[2]);
        const float r = half[0] * std::fabs(axis[0]) + half[1] * std::fabs(axis[1]) +
                        half[2] * std::fabs(axis[2]);
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    const SbVec3f edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    if (separates(edges[0].cross(edges[1]))) return false;
    const SbVec3f units[3] = {SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)};
    for (const SbVec3f& e : edges)
        for (const SbVec3f& u : units)
            if (separates(e.cross(u))) return false;
    return true;
}
