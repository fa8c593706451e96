// Contact geometry: the raw points and triangles of an exact test, and the one contact point and
// normal that the response uses. World frame, single precision unless noted.
#include "engine/sgomanager.h"

#include "engine/coinmath.h"
#include "engine/scenegraphobject.h"

#include <Inventor/SoPath.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>

namespace {

// Corner value of a triangle taken out of its list.
const float DELETED = -999.0f;

void normalizeIfLong(SbVec3f& v)
{
    const float len = lengthOf(v);
    if (len > 0) v /= len;
}

// The points one triangle pair gives: at most one per edge of either triangle.
struct EdgePoints
{
    SbVec3f at[6];
    int count = 0;
    void push_back(const SbVec3f& p) { at[count++] = p; }
};

// |u| < |v| as SbVec3f::length measures them. The squares decide when they can: a length
// is never shorter with a square that is not smaller.
bool closerThan(const SbVec3f& u, const SbVec3f& v)
{
    const float su = u.sqrLength(), sv = v.sqrLength();
    return su < sv && lengthFromSquare(su) < lengthFromSquare(sv);
}

// Where the edges of triangle `a` cross the plane of triangle `b` inside `b`, for one edge k.
// Appends the point found, if any, to `out`.
void edgeAgainstTriangle(const SbVec3f a[3], int k, const SbVec3f b[3], const SbVec3f& nB,
                         EdgePoints& out)
{
    const SbVec3f& start = a[k];
    const SbVec3f edge = a[(k + 1) % 3] - start;
    const SbVec3f mid = (a[(k + 1) % 3] + start) / 2.0f;
    const float across = nB.dot(edge);
    const float toPlane = nB.dot(b[0] - start);
    if (across != 0) {
        // The edge's line meets the plane at start + t·edge; the point must lie strictly
        // within the edge (closer to the midpoint than the end points are) and inside b.
        const float t = toPlane / across;
        const SbVec3f x = start + edge * t;
        if (closerThan(mid - x, mid - start) &&
            SGOManager::insideTriangle(b[0] - x, b[1] - x, b[2] - x))
            out.push_back(x);
    } else {
        std::cout << "rovnobezny ";
        // An edge lying in the plane contributes its midpoint, if that lies inside b.
        if (toPlane == 0 && SGOManager::insideTriangle(b[0] - mid, b[1] - mid, b[2] - mid))
            out.push_back(mid);
    }
}

}  // namespace

SoIntersectionDetectionAction::Resp SGOManager::intersectionCallback(
    void* closure, const SoIntersectingPrimitive* p1, const SoIntersectingPrimitive* p2)
{
    auto* manager = static_cast<SGOManager*>(closure);
    assert(!manager->collisions.empty());
    // The slot a triangle came through (child 0 or 1 of the collision root) names its object.
    addTrianglePair(manager->collisions.back(), p1->xf_vertex, p1->path->getIndex(1) == 0 ? 0 : 1,
                    p2->xf_vertex, p2->path->getIndex(1) == 0 ? 0 : 1);
    return SoIntersectionDetectionAction::NEXT_PRIMITIVE;
}

void SGOManager::addTrianglePair(CollisionRecord& record, const SbVec3f a[3], int sideA,
                                 const SbVec3f b[3], int sideB)
{
    SbVec3f nA = (a[1] - a[0]).cross(a[2] - a[1]);
    SbVec3f nB = (b[1] - b[0]).cross(b[2] - b[1]);
    nA.normalize();
    nB.normalize();

    record.found = true;
    EdgePoints found;
    for (int k = 0; k < 3; ++k) {
        edgeAgainstTriangle(a, k, b, nB, found);
        edgeAgainstTriangle(b, k, a, nA, found);
    }
    for (int n = found.count - 1; n >= 0; --n) record.points.push_back(found.at[n]);
    if (record.points.empty()) record.points.push_back(a[1]);

    record.triangles[sideA].insert(record.triangles[sideA].end(), a, a + 3);
    record.triangles[sideB].insert(record.triangles[sideB].end(), b, b + 3);
}

bool SGOManager::insideTriangle(SbVec3f u, SbVec3f v, SbVec3f w)
{
    // Seen from a point inside the triangle, the three corners span a full turn.
    normalizeIfLong(u);
    normalizeIfLong(v);
    normalizeIfLong(w);
    const double two = std::acos(static_cast<double>(u.dot(v))) +
                       std::acos(static_cast<double>(v.dot(w)));
    // An arc cosine is at most π, and a rounded sum never falls as a term grows: when even a
    // third angle of 3.1416 leaves the sum at or below the window, the third is not needed.
    if (!(two + 3.1416 > 6.28317)) return false;
    const double angles = two + std::acos(static_cast<double>(w.dot(u)));
    return 6.28317 < angles && angles < 6.28319;
}

void SGOManager::mergeContactPoints(int k)
{
    // A point survives when a later point repeats it within the tolerance, so each point that
    // two triangle pairs agree on is kept once and stray single points are dropped.
    std::vector<SbVec3f>& points = collisions[k].points;
    std::cout << "work " << points.size() << "\n";
    std::vector<SbVec3f> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        std::cout << "in";
        for (size_t j = i + 1; j < points.size(); ++j) {
            const SbVec3f d = points[j] - points[i];
            if (d.dot(d) < pointTolerance) {
                kept.push_back(points[i]);
                break;
            }
        }
    }
    if (kept.empty() && !points.empty()) kept.push_back(points.front());
    points.swap(kept);
}

SbVec3f SGOManager::computeContactPoint(int k)
{
    CollisionRecord& record = collisions[k];
    SbVec3f sum(0, 0, 0);
    for (const SbVec3f& p : record.points) sum += p;
    record.point = sum / static_cast<float>(record.points.size());
    return record.point;
}

void SGOManager::removeDuplicateTriangles(int k)
{
    for (std::vector<SbVec3f>& list : collisions[k].triangles) {
        const size_t count = list.size() / 3;
        // A later triangle whose corners include every corner of an earlier one is a repeat.
        for (size_t r = 0; r < count; ++r) {
            for (size_t q = r + 1; q < count; ++q) {
                bool same = true;
                for (size_t c = 0; c < 3 && same; ++c) {
                    const SbVec3f& corner = list[3 * r + c];
                    same = corner == list[3 * q] || corner == list[3 * q + 1] ||
                           corner == list[3 * q + 2];
                }
                if (same)
                    for (size_t c = 0; c < 3; ++c) list[3 * q + c].setValue(DELETED, DELETED, DELETED);
            }
        }
        list.erase(std::remove_if(list.begin(), list.end(), [](const SbVec3f& corner) { return corner[0] == DELETED; }),
                   list.end());
    }
}

void SGOManager::computeNormal(int k)
{
    CollisionRecord& record = collisions[k];
    // The normal comes from the object with fewer intersecting triangles (`first` on a tie),
    // and always from a static object when there is one.
    int s = record.triangles[1].size() < record.triangles[0].size() ? 1 : 0;
    if (sgoList[record.first]->isStatic()) s = 0;
    if (sgoList[record.second]->isStatic()) s = 1;

    SbVec3f sum(0, 0, 0);
    const std::vector<SbVec3f>& list = record.triangles[s];
    for (size_t t = 0; t + 2 < list.size(); t += 3) {
        // Outward for counter-clockwise corners.
        SbVec3f n = (list[t] - list[t + 1]).cross(list[t + 1] - list[t + 2]);
        if (n.length() > 0)
            n.normalize();
        else
            std::cout << "Nelze normalizovat computeNormal\n";
        sum += n;
    }
    if (sum.length() > 0)
        sum.normalize();
    else
        std::cout << "Nelze normalizovat computeNormal\n";
    // From `first` towards `second`: the outward normal of first, the inward one of second.
    record.normal = s == 1 ? -sum : sum;
    // Bodies that settle lie on each other, and the normal decides which way a resting pair
    // is pushed apart; elastic bodies keep the average (against a static body, always).
    if (settles() && !sgoList[record.first]->isStatic() && !sgoList[record.second]->isStatic())
        record.normal = leastOverlapNormal(record, record.normal);
}

namespace {

// How far the corners of `first` reach beyond those of `second` along n: how far the two
// would have to move apart along n to part, measured on the crossing triangles.
float overlapAlong(const CollisionRecord& record, const SbVec3f& n)
{
    float firstFarthest = -INFINITY, secondNearest = INFINITY;
    for (const SbVec3f& c : record.triangles[0]) firstFarthest = std::max(firstFarthest, c.dot(n));
    for (const SbVec3f& c : record.triangles[1]) secondNearest = std::min(secondNearest, c.dot(n));
    return firstFarthest - secondNearest;
}

}  // namespace

// Averaged over every crossing triangle, the normal of a face lying on a face leans towards
// the side faces that the corners overhanging its edges cut: a cube lying turned on a cube got
// a normal 27 to 48 degrees off the vertical, and the depth read along it was half the cube. The
// pair parts along the crossing triangles' face normal that it overlaps least along, as two
// convex bodies do; the averaged normal stays when it overlaps as little.
SbVec3f SGOManager::leastOverlapNormal(const CollisionRecord& record, const SbVec3f& averaged)
{
    SbVec3f best = averaged;
    float least = overlapAlong(record, averaged);
    for (int side = 0; side < 2; ++side) {
        const std::vector<SbVec3f>& list = record.triangles[side];
        for (size_t t = 0; t + 2 < list.size(); t += 3) {
            SbVec3f n = (list[t] - list[t + 1]).cross(list[t + 1] - list[t + 2]);
            if (!(n.normalize() > 0)) continue;
            if (side == 1) n = -n;  // second's inward normal runs from first to second
            const float overlap = overlapAlong(record, n);
            if (overlap < least) {
                least = overlap;
                best = n;
            }
        }
    }
    return best;
}
