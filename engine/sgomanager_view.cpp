// What the tools that look at the simulation may ask: the answered contacts kept for the
// collision view, a ray pick against the bodies' triangles, the energy.
#include "engine/sgomanager.h"

#include "engine/scenegraphobject.h"

#include <cmath>

void SGOManager::keepAnsweredContacts(bool keep)
{
    keepingAnswered = keep;
    if (!keep) answered.clear();
}

// Called right after record k was answered (before, for a missile's, whose answer deletes
// objects), while the record's indices still name its objects.
void SGOManager::copyAnswered(int k)
{
    CollisionRecord record = collisions[k];
    if (record.contactType == 2) {
        // Two balls: they touch on the line between their centres, in proportion to the radii.
        const SceneGraphObject* a = sgoList[record.first];
        const SceneGraphObject* b = sgoList[record.second];
        SbVec3f between = b->getPosition() - a->getPosition();
        const float radii = a->getRadius() + b->getRadius();
        record.point = a->getPosition() + between * (radii > 0 ? a->getRadius() / radii : 0.5f);
        if (between.length() > 0) between.normalize();
        record.normal = between;
    } else if (record.normal == SbVec3f(0, 0, 0) && !record.points.empty()) {
        // A missile's contact never reaches the contact geometry: the mean of its points.
        SbVec3f sum(0, 0, 0);
        for (const SbVec3f& p : record.points) sum += p;
        record.point = sum / static_cast<float>(record.points.size());
    }
    answered.push_back(record);
}

namespace {

// Möller and Trumbore's ray-triangle test, either side: the ray parameter t of the hit, or a
// negative number for a miss.
float rayMeetsTriangle(const SbVec3f& origin, const SbVec3f& direction, const SbVec3f* corner)
{
    const SbVec3f e1 = corner[1] - corner[0], e2 = corner[2] - corner[0];
    const SbVec3f p = direction.cross(e2);
    const float det = e1.dot(p);
    if (std::fabs(det) < 1e-12f) return -1;  // the ray runs along the triangle's plane
    const float inv = 1 / det;
    const SbVec3f s = origin - corner[0];
    const float u = s.dot(p) * inv;
    if (u < 0 || u > 1) return -1;
    const SbVec3f q = s.cross(e1);
    const float v = direction.dot(q) * inv;
    if (v < 0 || u + v > 1) return -1;
    return e2.dot(q) * inv;
}

}  // namespace

SGOManager::RayHit SGOManager::pick(const SbVec3f& origin, const SbVec3f& direction, float reach,
                                    const std::function<bool(const SceneGraphObject&)>& accept) const
{
    RayHit hit;
    float nearest = reach;
    for (int i = 0; i < getObjectCount(); ++i) {
        const SceneGraphObject& obj = *sgoList[i];
        const std::vector<SbVec3f>& corners = obj.getCollisionTriangles();
        if (corners.empty() || !accept(obj)) continue;
        // A ray that passes the body's ball, or meets it beyond the nearest hit, is done.
        const SbVec3f toCentre = obj.getPosition() - origin;
        const float along = toCentre.dot(direction);
        const float ball = obj.getCornerDistance();
        if ((toCentre - direction * along).sqrLength() > ball * ball || along - ball > nearest) continue;
        // In the mesh frame the ray keeps its parameter: the placement is affine.
        const SbMatrix toMesh = obj.getPlacement().inverse();
        SbVec3f from, along3;
        toMesh.multVecMatrix(origin, from);
        toMesh.multDirMatrix(direction, along3);
        for (size_t t = 0; t + 3 <= corners.size(); t += 3) {
            const float d = rayMeetsTriangle(from, along3, &corners[t]);
            if (d >= 0 && d < nearest) {
                nearest = d;
                hit.index = i;
            }
        }
    }
    if (hit.index >= 0) {
        hit.distance = nearest;
        hit.point = origin + direction * nearest;
    }
    return hit;
}

double SGOManager::bodiesKineticEnergy() const
{
    double energy = 0;
    for (const SceneGraphObject* obj : sgoList)
        if (!obj->isStatic() && obj != cameraBody)
            energy += ::kineticEnergy(obj->getMass(), obj->getVelocity(), obj->getAngularVelocity(),
                                      obj->getWorldInertia());
    return energy;
}

double SGOManager::bodiesPotentialEnergy() const
{
    double energy = 0;
    for (const SceneGraphObject* obj : sgoList)
        if (!obj->isStatic() && obj != cameraBody)
            energy -= static_cast<double>(obj->getMass()) * gravity.dot(obj->getPosition());
    return energy;
}

int SGOManager::awakeCount() const
{
    int awake = 0;
    for (int i = 0; i < getObjectCount(); ++i)
        awake += !sgoList[i]->isStatic() && sgoList[i] != cameraBody && !isAsleep(i);
    return awake;
}
