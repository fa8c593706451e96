#include "engine/triangleintersect.h"

#include <utility>

namespace {

struct V
{
    double x, y, z;
};

V operator-(const V& p, const V& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
V cross(const V& p, const V& q)
{
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
double dot(const V& p, const V& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
V widen(const SbVec3f& p) { return {p[0], p[1], p[2]}; }

// Volume sign of the tetrahedron (p, q, r, s): positive when s lies on the side of the plane
// through p, q, r that (q − p) × (r − p) points to. The differences of two floats are exact in
// double, so the sign is right wherever it is not within rounding of zero.
double orient(const V& p, const V& q, const V& r, const V& s)
{
    return dot(cross(q - p, r - p), s - p);
}

int sign(double v) { return (v > 0) - (v < 0); }

// Turns the corners of `t` so that t[0] is the one corner strictly on its side of the other
// plane, given the signs of its corners there; a corner in the plane joins the other side.
void putLoneCornerFirst(V t[3], int s[3])
{
    for (int k = 0; k < 3; ++k) {
        const int p = s[(k + 1) % 3], q = s[(k + 2) % 3];
        if (s[k] != 0 && p != s[k] && q != s[k]) {
            const V r[3] = {t[k], t[(k + 1) % 3], t[(k + 2) % 3]};
            const int rs[3] = {s[k], p, q};
            for (int i = 0; i < 3; ++i) {
                t[i] = r[i];
                s[i] = rs[i];
            }
            return;
        }
    }
}

// Whether two segments of one plane cross. Projected onto the plane's dominant axes (`u`, `v`):
// they cross when each one's ends lie strictly on both sides of the other's line; collinear
// segments cross when they overlap over a positive length.
bool segmentsCross(const V& p, const V& q, const V& r, const V& s, int u, int v)
{
    auto at = [](const V& a, int axis) { return axis == 0 ? a.x : axis == 1 ? a.y : a.z; };
    auto side = [&](const V& a, const V& b, const V& c) {
        return sign((at(b, u) - at(a, u)) * (at(c, v) - at(a, v)) -
                    (at(b, v) - at(a, v)) * (at(c, u) - at(a, u)));
    };
    const int r1 = side(p, q, r), s1 = side(p, q, s), p1 = side(r, s, p), q1 = side(r, s, q);
    if (r1 != 0 || s1 != 0 || p1 != 0 || q1 != 0) return r1 * s1 < 0 && p1 * q1 < 0;
    return false;
}

// Coplanar triangles cross when an edge of one passes through an edge of the other: the same
// triangles counted as crossing by Coin's action in our trials where a triangle lay inside
// the other without any edges crossing, the action reported nothing.
bool crossCoplanar(const V a[3], const V b[3])
{
    const V n = cross(a[1] - a[0], a[2] - a[0]);
    if (dot(n, cross(b[1] - b[0], b[2] - b[0])) < 0) return false;
    const double ax = n.x < 0 ? -n.x : n.x, ay = n.y < 0 ? -n.y : n.y, az = n.z < 0 ? -n.z : n.z;
    const int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
    const int u = (drop + 1) % 3, v = (drop + 2) % 3;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (segmentsCross(a[i], a[(i + 1) % 3], b[k], b[(k + 1) % 3], u, v)) return true;
    return false;
}

}  // namespace

bool trianglesCross(const SbVec3f fa[3], const SbVec3f fb[3])
{
    V a[3] = {widen(fa[0]), widen(fa[1]), widen(fa[2])};
    V b[3] = {widen(fb[0]), widen(fb[1]), widen(fb[2])};

    // Sides of b's corners against a's plane, and of a's corners against b's plane (each the
    // sign of orient(), with the plane's normal worked out once). Each triangle must have
    // corners strictly on both sides of the other's plane.
    auto straddles = [](const int s[3]) {
        return (s[0] > 0 || s[1] > 0 || s[2] > 0) && (s[0] < 0 || s[1] < 0 || s[2] < 0);
    };
    int sb[3], sa[3];
    const V na = cross(a[1] - a[0], a[2] - a[0]);
    for (int k = 0; k < 3; ++k) sb[k] = sign(dot(na, b[k] - a[0]));
    if (sb[0] == 0 && sb[1] == 0 && sb[2] == 0) return crossCoplanar(a, b);
    if (!straddles(sb)) return false;
    const V nb = cross(b[1] - b[0], b[2] - b[0]);
    for (int k = 0; k < 3; ++k) sa[k] = sign(dot(nb, a[k] - b[0]));
    if (!straddles(sa)) return false;

    putLoneCornerFirst(a, sa);
    putLoneCornerFirst(b, sb);
    // Make a[0] lie on the positive side of b's plane and b[0] on the positive side of a's.
    if (sa[0] < 0) std::swap(b[1], b[2]);
    if (sb[0] < 0) std::swap(a[1], a[2]);
    // Along the line where the planes meet, a's segment runs from its crossing on edge a0a2 to
    // its crossing on edge a0a1, and b's from its crossing on b0b1 to its crossing on b0b2.
    // The two overlap over a positive length when each starts before the other ends.
    return orient(a[0], a[1], b[0], b[1]) < 0 && orient(a[0], a[2], b[2], b[0]) < 0;
}
