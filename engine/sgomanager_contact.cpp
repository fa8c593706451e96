#include "engine/sgomanager.h"

SoIntersectionDetectionAction::Resp SGOManager::intersectionCallback(
    void* /*closure*/, const SoIntersectingPrimitive* /*p1*/, const SoIntersectingPrimitive* /*p2*/)
{
    return SoIntersectionDetectionAction::NEXT_PRIMITIVE;
}
bool SGOManager::insideTriangle(SbVec3f, SbVec3f, SbVec3f) { return false; }
void SGOManager::mergeContactPoints(int) {}
SbVec3f SGOManager::computeContactPoint(int k) { return collisions[k].point; }
void SGOManager::removeDuplicateTriangles(int) {}
void SGOManager::computeNormal(int) {}
