#pragma once
// Rules of a pair pass shared by the pass over every partner and the pass read off the
// manager's entries (sgomanager_detection, sgomanager_pass).

#include "engine/scenegraphobject.h"

// The bounding test of a pair whose objects ask for tests `tx` and `ty`: both sphere-tested, the
// spheres decide; both box-tested, the boxes; mixed, both must pass.
template <class Spheres, class Boxes>
bool boundsTestPasses(int tx, int ty, Spheres spheres, Boxes boxes)
{
    if (tx == 1 && ty == 1) return spheres();
    if (tx == 2 && ty == 2) return boxes();
    return spheres() && boxes();
}

// Strict: spheres that only touch do not pass.
inline bool spheresMeet(const SbVec3f& a, float ra, const SbVec3f& b, float rb)
{
    const SbVec3f d = a - b;
    const float r = ra + rb;
    return r * r > d.dot(d);
}

inline bool shareRegionId(const SceneGraphObject* p, const SceneGraphObject* q)
{
    for (int a = 0; a < p->regionIdCount(); ++a)
        for (int b = 0; b < q->regionIdCount(); ++b)
            if (p->regionId(a) == q->regionId(b)) return true;
    return false;
}
