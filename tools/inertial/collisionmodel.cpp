#include "tools/inertial/collisionmodel.h"

#include "engine/binnedsplit.h"
#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The edge functions below must be evaluated exactly as written: their
// watertightness rests on a shared edge giving exactly opposite values in the
// two triangles that share it, which a fused multiply-add would break. The
// build compiles this file with -ffp-contract=off.

namespace inertial {

namespace {

constexpr std::uint32_t kMaxLeafSize = 4;
constexpr std::uint32_t kMaxLeafAnyway = 16;  // largest leaf the cost model may choose
constexpr int kMaxSahDepth = 48;
// Largest node whose cut is sought along all three axes (see build): larger
// ones are cut along the widest spread of their centres only, which builds a
// mesh of a million triangles in about half the time with rays as fast.
constexpr std::uint32_t kAllAxesUpTo = 64;
// A visit pops one entry and pushes at most four, so the stack grows by at
// most three per level; the binary depth is below kMaxSahDepth + 32 (median
// splits past it halve the triangles), and collapsing does not deepen it.
constexpr int kStackSize = 3 * (kMaxSahDepth + 32) + 1;
// Relative slack that keeps the box test conservative against the rounding of
// the triangle test (a few units in the last place of a float).
constexpr float kBoxSlack = 4.0f * std::numeric_limits<float>::epsilon();

using Bounds = binnedsplit::Box;

// Gives the memory of v back: assigning {} to a vector empties it but keeps its
// capacity (the braces pick the assignment from an initializer list).
template <class T>
void release(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

// Sign of an edge function that is exactly zero: the ray origin is moved by the
// infinitesimal (e, e*e) in the projection plane and the sign is taken there.
// For F(P, Q) = Px*Qy - Py*Qx with P and Q relative to the origin, moving the
// origin by d adds dx*(Py - Qy) + dy*(Qx - Px). Both triangles of a shared
// edge see the same P, Q (in swapped roles), so they decide the same point.
int tieBreakSign(float px, float py, float qx, float qy)
{
    const float dy = py - qy;
    if (dy != 0.0f) return dy > 0.0f ? 1 : -1;
    const float dx = qx - px;
    if (dx != 0.0f) return dx > 0.0f ? 1 : -1;
    return 0;  // P and Q coincide in projection: the triangle has no area
}

int signOf(double v) { return (v > 0.0) - (v < 0.0); }

// The rare case of hitProjected: an edge function is zero in float, so the
// origin lies on an edge or a vertex as far as float can tell. Decided in
// double, where the products of floats are exact, with exact ties broken
// consistently. Kept out of line so the common path stays small.
[[gnu::noinline]] bool hitOnEdge(float ax, float ay, float az, float bx, float by, float bz,
                                 float cx, float cy, float cz, float& t)
{
    const double ud = double(cx) * by - double(cy) * bx;
    const double vd = double(ax) * cy - double(ay) * cx;
    const double wd = double(bx) * ay - double(by) * ax;
    const int su = ud != 0.0 ? signOf(ud) : tieBreakSign(cx, cy, bx, by);
    const int sv = vd != 0.0 ? signOf(vd) : tieBreakSign(ax, ay, cx, cy);
    const int sw = wd != 0.0 ? signOf(wd) : tieBreakSign(bx, by, ax, ay);
    if (su == 0 || su != sv || sv != sw) return false;
    const double det = ud + vd + wd;
    if (det == 0.0) return false;
    t = static_cast<float>((ud * az + vd * bz + wd * cz) / det);
    return true;
}

// Hit test of one triangle whose corners are given relative to the ray origin:
// (x, y) in the plane across the ray, in an order that keeps the winding, and
// z along the ray in units of the direction's length. The edge functions are
// twice the signed areas of the projected triangles (origin, B, C),
// (origin, C, A) and (origin, A, B); the origin lies in the triangle when
// all three have one sign. On a hit, t is the ray parameter.
inline bool hitProjected(float ax, float ay, float az, float bx, float by, float bz, float cx,
                         float cy, float cz, float& t)
{
    const float u = cx * by - cy * bx;
    const float v = ax * cy - ay * cx;
    const float w = bx * ay - by * ax;
    // Written with & and | rather than && and ||: most tested triangles are
    // misses, and one well-predicted branch costs less than several random ones.
    const bool positive = (u > 0.0f) & (v > 0.0f) & (w > 0.0f);
    const bool negative = (u < 0.0f) & (v < 0.0f) & (w < 0.0f);
    if (positive | negative) {
        t = (u * az + v * bz + w * cz) / (u + v + w);
        return true;
    }
    const bool someZero = (u == 0.0f) | (v == 0.0f) | (w == 0.0f);
    const bool mixed =
        ((u < 0.0f) | (v < 0.0f) | (w < 0.0f)) & ((u > 0.0f) | (v > 0.0f) | (w > 0.0f));
    if (!someZero | mixed) return false;
    return hitOnEdge(ax, ay, az, bx, by, bz, cx, cy, cz, t);
}

// Tests the four triangles of a pack one by one: a bit per lane hit, its ray
// parameter in t[lane].
template <class Ray>
int hitPackByLanes(const Ray& ray, const float (&v)[9][4], float t[4])
{
    int mask = 0;
    for (int lane = 0; lane < 4; ++lane) {
        float corners[9];
        for (int k = 0; k < 9; ++k) corners[k] = v[k][lane];
        if (ray.hit(corners, t[lane])) mask |= 1 << lane;
    }
    return mask;
}

// Tests four boxes side by side (lo[axis][box]) one by one: a bit per box
// that can hold a hit, its entry parameter in tNear[box].
template <class Ray>
int spanByLanes(const Ray& ray, const float (&lo)[3][4], const float (&hi)[3][4], float segMin,
                float tBest, float tNear[4])
{
    int mask = 0;
    for (int i = 0; i < 4; ++i) {
        const float l[3] = {lo[0][i], lo[1][i], lo[2][i]};
        const float h[3] = {hi[0][i], hi[1][i], hi[2][i]};
        if (ray.span(l, h, segMin, tBest, tNear[i])) mask |= 1 << i;
    }
    return mask;
}

// Whether a node box can hold a hit in [segMin, tBest]; tNear is where the
// ray enters it. The box parameters are widened by kBoxSlack so that the
// rounding of the triangle test never puts a hit outside its box.
inline bool spanAccepts(float t0, float t1, float segMin, float tBest, float& tNear)
{
    t0 -= std::fabs(t0) * kBoxSlack;
    t1 += std::fabs(t1) * kBoxSlack;
    tNear = t0;
    return (t0 <= t1) & (t1 >= segMin) & (t0 <= tBest);
}

// A ray in any direction: kz is the axis of the largest direction component,
// kx and ky the other two; the shear (sx, sy) maps the direction onto kz.
struct GeneralRay {
    float o[3];
    float d[3];
    float inv[3];  // 1 / d, infinite where d is 0
    int kx, ky, kz;
    float sx, sy, sz;

    GeneralRay(const float origin[3], const float direction[3])
    {
        for (int i = 0; i < 3; ++i) {
            o[i] = origin[i];
            d[i] = direction[i];
            inv[i] = 1.0f / direction[i];
        }
        kz = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(d[i]) > std::fabs(d[kz])) kz = i;
        kx = (kz + 1) % 3;
        ky = (kx + 1) % 3;
        if (d[kz] < 0.0f) std::swap(kx, ky);
        sx = d[kx] / d[kz];
        sy = d[ky] / d[kz];
        sz = 1.0f / d[kz];
    }

    bool span(const float lo[3], const float hi[3], float segMin, float tBest, float& tNear) const
    {
        float t0 = -std::numeric_limits<float>::max();
        float t1 = std::numeric_limits<float>::max();
        for (int i = 0; i < 3; ++i) {
            if (d[i] == 0.0f) {
                if (o[i] < lo[i] || o[i] > hi[i]) return false;
                continue;
            }
            // Near and far plane by the sign of the direction, not by value:
            // an empty box (lo above hi) must come out empty.
            const float a = ((d[i] > 0.0f ? lo[i] : hi[i]) - o[i]) * inv[i];
            const float b = ((d[i] > 0.0f ? hi[i] : lo[i]) - o[i]) * inv[i];
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
        }
        return spanAccepts(t0, t1, segMin, tBest, tNear);
    }

    // The four boxes side by side (lo[axis][child]): a bit per box hit.
    int span4(const float (&lo)[3][4], const float (&hi)[3][4], float segMin, float tBest,
              float tNear[4]) const
    {
        return spanByLanes(*this, lo, hi, segMin, tBest, tNear);
    }

    int hitPack(const float (&v)[9][4], float t[4]) const { return hitPackByLanes(*this, v, t); }

    bool hit(const float v[9], float& t) const
    {
        const float az = v[kz] - o[kz], bz = v[3 + kz] - o[kz], cz = v[6 + kz] - o[kz];
        return hitProjected(v[kx] - o[kx] - sx * az, v[ky] - o[ky] - sy * az, sz * az,
                            v[3 + kx] - o[kx] - sx * bz, v[3 + ky] - o[ky] - sy * bz, sz * bz,
                            v[6 + kx] - o[kx] - sx * cz, v[6 + ky] - o[ky] - sy * cz, sz * cz, t);
    }
};

// A ray along +KZ only, as the sampling walk casts them: no shear, and the
// box test is a containment test across the ray plus one interval along it.
// The result is the same as GeneralRay's for such a ray.
template <int KZ>
struct AxialRay {
    static constexpr int KX = (KZ + 1) % 3;
    static constexpr int KY = (KX + 1) % 3;
    float ox, oy, oz;
    float inv;  // 1 / length of the direction

    AxialRay(const float origin[3], float length)
        : ox(origin[KX]), oy(origin[KY]), oz(origin[KZ]), inv(1.0f / length)
    {
    }

    bool span(const float lo[3], const float hi[3], float segMin, float tBest, float& tNear) const
    {
        const bool across = (ox >= lo[KX]) & (ox <= hi[KX]) & (oy >= lo[KY]) & (oy <= hi[KY]);
        return across & spanAccepts((lo[KZ] - oz) * inv, (hi[KZ] - oz) * inv, segMin, tBest, tNear);
    }

    int span4(const float (&lo)[3][4], const float (&hi)[3][4], float segMin, float tBest,
              float tNear[4]) const
    {
#if defined(__SSE2__)
        const __m128 x = _mm_set1_ps(ox), y = _mm_set1_ps(oy), z = _mm_set1_ps(oz);
        const __m128 scale = _mm_set1_ps(inv), slack = _mm_set1_ps(kBoxSlack);
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(lo[KZ]), z), scale);
        __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(hi[KZ]), z), scale);
        t0 = _mm_sub_ps(t0, _mm_mul_ps(_mm_and_ps(t0, absMask), slack));
        t1 = _mm_add_ps(t1, _mm_mul_ps(_mm_and_ps(t1, absMask), slack));
        _mm_storeu_ps(tNear, t0);
        __m128 hit = _mm_and_ps(_mm_cmpge_ps(x, _mm_load_ps(lo[KX])), _mm_cmple_ps(x, _mm_load_ps(hi[KX])));
        hit = _mm_and_ps(hit, _mm_cmpge_ps(y, _mm_load_ps(lo[KY])));
        hit = _mm_and_ps(hit, _mm_cmple_ps(y, _mm_load_ps(hi[KY])));
        hit = _mm_and_ps(hit, _mm_cmpge_ps(t1, _mm_set1_ps(segMin)));
        hit = _mm_and_ps(hit, _mm_cmple_ps(t0, _mm_set1_ps(tBest)));
        return _mm_movemask_ps(hit);
#else
        return spanByLanes(*this, lo, hi, segMin, tBest, tNear);
#endif
    }

    bool hit(const float v[9], float& t) const
    {
        return hitProjected(v[KX] - ox, v[KY] - oy, (v[KZ] - oz) * inv, v[3 + KX] - ox,
                            v[3 + KY] - oy, (v[3 + KZ] - oz) * inv, v[6 + KX] - ox,
                            v[6 + KY] - oy, (v[6 + KZ] - oz) * inv, t);
    }

    // hitProjected on four triangles at once, lane by lane the same float
    // operations in the same order, so the result is that of hit().
    int hitPack(const float (&v)[9][4], float t[4]) const
    {
#if defined(__SSE2__)
        const __m128 x = _mm_set1_ps(ox), y = _mm_set1_ps(oy), z = _mm_set1_ps(oz);
        const __m128 scale = _mm_set1_ps(inv), zero = _mm_setzero_ps();
        const __m128 ax = _mm_sub_ps(_mm_load_ps(v[KX]), x);
        const __m128 ay = _mm_sub_ps(_mm_load_ps(v[KY]), y);
        const __m128 az = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(v[KZ]), z), scale);
        const __m128 bx = _mm_sub_ps(_mm_load_ps(v[3 + KX]), x);
        const __m128 by = _mm_sub_ps(_mm_load_ps(v[3 + KY]), y);
        const __m128 bz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(v[3 + KZ]), z), scale);
        const __m128 cx = _mm_sub_ps(_mm_load_ps(v[6 + KX]), x);
        const __m128 cy = _mm_sub_ps(_mm_load_ps(v[6 + KY]), y);
        const __m128 cz = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(v[6 + KZ]), z), scale);
        const __m128 u = _mm_sub_ps(_mm_mul_ps(cx, by), _mm_mul_ps(cy, bx));
        const __m128 vv = _mm_sub_ps(_mm_mul_ps(ax, cy), _mm_mul_ps(ay, cx));
        const __m128 w = _mm_sub_ps(_mm_mul_ps(bx, ay), _mm_mul_ps(by, ax));
        const __m128 uPos = _mm_cmpgt_ps(u, zero), vPos = _mm_cmpgt_ps(vv, zero),
                     wPos = _mm_cmpgt_ps(w, zero);
        const __m128 uNeg = _mm_cmplt_ps(u, zero), vNeg = _mm_cmplt_ps(vv, zero),
                     wNeg = _mm_cmplt_ps(w, zero);
        const __m128 inside = _mm_or_ps(_mm_and_ps(_mm_and_ps(uPos, vPos), wPos),
                                        _mm_and_ps(_mm_and_ps(uNeg, vNeg), wNeg));
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(u, az), _mm_mul_ps(vv, bz)),
                                      _mm_mul_ps(w, cz));
        _mm_storeu_ps(t, _mm_div_ps(sum, _mm_add_ps(_mm_add_ps(u, vv), w)));
        int mask = _mm_movemask_ps(inside);

        // Lanes with a zero edge function and no two of opposite sign: on an edge.
        const __m128 someZero = _mm_or_ps(_mm_or_ps(_mm_cmpeq_ps(u, zero), _mm_cmpeq_ps(vv, zero)),
                                          _mm_cmpeq_ps(w, zero));
        const __m128 mixed = _mm_and_ps(_mm_or_ps(_mm_or_ps(uPos, vPos), wPos),
                                        _mm_or_ps(_mm_or_ps(uNeg, vNeg), wNeg));
        int edges = _mm_movemask_ps(_mm_andnot_ps(mixed, someZero));
        if (edges != 0) {
            float p[9][4];
            const __m128 all[9] = {ax, ay, az, bx, by, bz, cx, cy, cz};
            for (int k = 0; k < 9; ++k) _mm_storeu_ps(p[k], all[k]);
            while (edges != 0) {
                const int lane = __builtin_ctz(static_cast<unsigned>(edges));
                edges &= edges - 1;
                if (hitOnEdge(p[0][lane], p[1][lane], p[2][lane], p[3][lane], p[4][lane],
                              p[5][lane], p[6][lane], p[7][lane], p[8][lane], t[lane]))
                    mask |= 1 << lane;
            }
        }
        return mask;
#else
        return hitPackByLanes(*this, v, t);
#endif
    }
};

}  // namespace

void CollisionModel3D::addTriangle(float x1, float y1, float z1, float x2, float y2, float z2,
                                   float x3, float y3, float z3)
{
    if (finalized_) return;
    triangles_.push_back(Triangle{{x1, y1, z1, x2, y2, z2, x3, y3, z3}});
}

void CollisionModel3D::addTriangle(const float c[9])
{
    addTriangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
}

void CollisionModel3D::finalize()
{
    if (finalized_) return;
    const auto corners = [this](std::uint32_t i, float out[9]) {
        std::copy(triangles_[i].v, triangles_[i].v + 9, out);
    };
    buildFrom(static_cast<std::uint32_t>(triangles_.size()), corners);
    release(triangles_);
}

void CollisionModel3D::finalizeIndexed(const float* points, const std::uint32_t* triangles,
                                       std::size_t count, const double origin[3])
{
    if (finalized_) return;
    release(triangles_);
    const bool moved = origin[0] != 0.0 || origin[1] != 0.0 || origin[2] != 0.0;
    const auto corners = [&](std::uint32_t i, float out[9]) {
        for (int k = 0; k < 3; ++k) {
            const float* p = points + 3 * static_cast<std::size_t>(triangles[3 * std::size_t(i) + k]);
            for (int axis = 0; axis < 3; ++axis)
                out[3 * k + axis] = moved ? static_cast<float>(p[axis] - origin[axis]) : p[axis];
        }
    };
    buildFrom(static_cast<std::uint32_t>(count), corners);
}

// Builds the hierarchy over count triangles whose corners corners(i, out) gives: a binary tree
// by binned surface-area splits, collapsed to four children per node, the triangles of each
// leaf copied into packs. Nothing of the build is kept but the packs and the wide nodes.
template <class Corners>
void CollisionModel3D::buildFrom(std::uint32_t count, const Corners& corners)
{
    finalized_ = true;
    triangleCount_ = count;
    if (count == 0) return;

    std::vector<binnedsplit::Item> prims;
    reserveHuge(prims, count);
    prims.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        float v[9];
        corners(i, v);
        binnedsplit::Item& p = prims[i];
        p.box.grow(v);
        p.box.grow(v + 3);
        p.box.grow(v + 6);
        for (int k = 0; k < 3; ++k) p.centre[k] = (v[k] + v[3 + k] + v[6 + k]) / 3.0f;
        p.index = i;
    }
    reserveHuge(nodes_, 2 * static_cast<std::size_t>(count));
    nodes_.push_back(Node{});
    build(0, 0, count, 0, prims);

    leafOrder_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) leafOrder_[i] = prims[i].index;
    release(prims);

    std::size_t packs = 0;
    for (const Node& node : nodes_) packs += (node.count + 3) / 4;
    reserveHuge(packs_, packs);
    reserveHuge(wide_, nodes_.size() / 2 + 1);
    collapse(0, corners);
    release(nodes_);
    release(leafOrder_);
}

void CollisionModel3D::assignMoved(const CollisionModel3D& source, const float shift[3])
{
    triangles_.clear();
    triangleCount_ = source.triangleCount_;
    packs_ = source.packs_;
    wide_ = source.wide_;
    finalized_ = source.finalized_;
    moveBy(shift);
}

void CollisionModel3D::moveBy(const float shift[3])
{
    hasHit_ = false;
    for (Pack& p : packs_)
        for (int k = 0; k < 9; ++k)
            for (float& x : p.v[k]) x -= shift[k % 3];  // NaN lanes stay NaN
    for (WideNode& w : wide_) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < 4; ++i) {  // empty slots stay empty: infinity less a number
                w.lo[axis][i] -= shift[axis];
                w.hi[axis][i] -= shift[axis];
            }
        }
    }
}

// Copies the triangles at leaf positions [first, first + count) into packs;
// returns the first pack.
template <class Corners>
std::uint32_t CollisionModel3D::pack(std::uint32_t first, std::uint32_t count,
                                     const Corners& corners)
{
    const auto index = static_cast<std::uint32_t>(packs_.size());
    for (std::uint32_t done = 0; done < count; done += 4) {
        Pack p;
        for (int lane = 0; lane < 4; ++lane) {
            float v[9];
            if (done + lane < count) corners(leafOrder_[first + done + lane], v);
            else std::fill(v, v + 9, std::numeric_limits<float>::quiet_NaN());
            for (int k = 0; k < 9; ++k) p.v[k][lane] = v[k];
        }
        packs_.push_back(p);
    }
    return index;
}

// Makes a wide node of the binary node nodeIndex: its children, where the
// largest interior child is replaced by its own two children while there is
// room. Returns the index of the wide node.
template <class Corners>
std::uint32_t CollisionModel3D::collapse(std::uint32_t nodeIndex, const Corners& corners)
{
    std::uint32_t kids[4];
    int count = 0;
    if (nodes_[nodeIndex].count > 0) {
        kids[count++] = nodeIndex;  // a root that is a leaf
    } else {
        kids[count++] = nodes_[nodeIndex].first;
        kids[count++] = nodes_[nodeIndex].first + 1;
    }
    while (count < 4) {
        int widest = -1;
        float widestArea = -1.0f;
        for (int i = 0; i < count; ++i) {
            const Node& k = nodes_[kids[i]];
            if (k.count > 0) continue;
            Bounds b;
            b.grow(k.lo);
            b.grow(k.hi);
            if (b.halfArea() > widestArea) {
                widestArea = b.halfArea();
                widest = i;
            }
        }
        if (widest < 0) break;
        const std::uint32_t first = nodes_[kids[widest]].first;
        kids[widest] = first;
        kids[count++] = first + 1;
    }

    const auto index = static_cast<std::uint32_t>(wide_.size());
    wide_.push_back(WideNode{});
    for (int i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            wide_[index].lo[axis][i] = std::numeric_limits<float>::infinity();
            wide_[index].hi[axis][i] = -std::numeric_limits<float>::infinity();
        }
        wide_[index].child[i] = 0;
        wide_[index].count[i] = 0;
    }
    for (int i = 0; i < count; ++i) {
        const Node k = nodes_[kids[i]];
        const std::uint32_t child =
            k.count > 0 ? pack(k.first, k.count, corners) : collapse(kids[i], corners);
        WideNode& w = wide_[index];  // collapse may have moved the array
        for (int axis = 0; axis < 3; ++axis) {
            w.lo[axis][i] = k.lo[axis];
            w.hi[axis][i] = k.hi[axis];
        }
        w.child[i] = child;
        w.count[i] = k.count;
    }
    return index;
}

// Builds node nodeIndex over prims[begin, end) by a binned surface-area split
// on the triangle centroids. The primitives are partitioned in place, so each
// level reads them in order.
void CollisionModel3D::build(std::uint32_t nodeIndex, std::uint32_t begin, std::uint32_t end,
                             int depth, std::vector<binnedsplit::Item>& prims)
{
    Bounds box, centreBox;
    for (std::uint32_t i = begin; i < end; ++i) {
        box.grow(prims[i].box);
        centreBox.grow(prims[i].centre);
    }
    Node& node = nodes_[nodeIndex];
    std::copy(box.lo, box.lo + 3, node.lo);
    std::copy(box.hi, box.hi + 3, node.hi);
    node.first = begin;
    node.count = end - begin;

    const std::uint32_t count = end - begin;
    if (count <= kMaxLeafSize) return;

    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (centreBox.hi[k] - centreBox.lo[k] > centreBox.hi[axis] - centreBox.lo[axis]) axis = k;

    // Split when it is cheaper than testing every triangle of the box
    // (traversal step and triangle test counted alike); large nodes always
    // split. Past kMaxSahDepth only median splits, which bounds the depth.
    // Nodes of many triangles are cut across the widest spread of their
    // centres only: binning one axis instead of three saves most of the build
    // of a large mesh, and costs its rays little.
    const bool usable = depth < kMaxSahDepth;
    const bool oneAxis = count > kAllAxesUpTo;
    const bool axes[3] = {usable && (!oneAxis || axis == 0), usable && (!oneAxis || axis == 1),
                          usable && (!oneAxis || axis == 2)};
    const binnedsplit::Split split = binnedsplit::findSplit(&prims[begin], count, centreBox, axes);
    std::uint32_t mid = begin;  // begin: no plane chosen yet
    if (split.axis >= 0) {
        const float leafCost = box.halfArea() * count;
        if (count <= kMaxLeafAnyway && split.cost + box.halfArea() >= leafCost) return;
        mid = begin + static_cast<std::uint32_t>(binnedsplit::partition(&prims[begin], count, split));
    }
    if (mid == begin || mid == end) {
        // No useful plane (all centroids in one bin, or past the SAH depth):
        // split at the median centroid along the widest axis.
        mid = begin + count / 2;
        std::nth_element(prims.begin() + begin, prims.begin() + mid, prims.begin() + end,
                         [&](const binnedsplit::Item& p, const binnedsplit::Item& q) {
                             return p.centre[axis] < q.centre[axis];
                         });
    }

    const auto leftIndex = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node{});
    nodes_.push_back(Node{});
    nodes_[nodeIndex].first = leftIndex;
    nodes_[nodeIndex].count = 0;
    build(leftIndex, begin, mid, depth + 1, prims);
    build(leftIndex + 1, mid, end, depth + 1, prims);
}

// Depth-first search over the wide nodes. The children a ray meets are
// stacked far to near with their entry parameter, leaves as well as inner
// nodes, and an entry is dropped when popped if a closer hit has been found
// meanwhile.
template <class Ray>
bool CollisionModel3D::traverse(const Ray& ray, bool closest, float segMin, float segMax,
                                float& tHit) const
{
    // Separate arrays rather than one of records: a record stored in parts
    // and read back whole stalls store-to-load forwarding on every pop.
    std::uint32_t stackRef[kStackSize];    // wide node, or first pack of a leaf
    std::uint32_t stackPacks[kStackSize];  // 0 for a wide node, else packs of the leaf
    float stackNear[kStackSize];
    stackRef[0] = 0;
    stackPacks[0] = 0;
    stackNear[0] = -std::numeric_limits<float>::max();
    int top = 1;
    float tBest = segMax;
    bool found = false;
    while (top > 0) {
        --top;
        if (stackNear[top] > tBest) continue;
        if (stackPacks[top] == 0) {
            const WideNode& node = wide_[stackRef[top]];
            float tNear[4];
            int mask = ray.span4(node.lo, node.hi, segMin, tBest, tNear);
            const int base = top;
            while (mask != 0) {
                const int i = __builtin_ctz(static_cast<unsigned>(mask));
                mask &= mask - 1;
                // Insertion by entry, farthest deepest.
                int k = top++;
                for (; k > base && stackNear[k - 1] < tNear[i]; --k) {
                    stackRef[k] = stackRef[k - 1];
                    stackPacks[k] = stackPacks[k - 1];
                    stackNear[k] = stackNear[k - 1];
                }
                stackRef[k] = node.child[i];
                stackPacks[k] = (node.count[i] + 3) / 4;
                stackNear[k] = tNear[i];
            }
            continue;
        }
        const std::uint32_t end = stackRef[top] + stackPacks[top];
        for (std::uint32_t p = stackRef[top]; p < end; ++p) {
            float t[4];
            int hits = ray.hitPack(packs_[p].v, t);
            while (hits != 0) {
                const int lane = __builtin_ctz(static_cast<unsigned>(hits));
                hits &= hits - 1;
                if ((t[lane] < segMin) | (t[lane] > tBest) | (found & (t[lane] >= tBest))) continue;
                tBest = t[lane];
                found = true;
                if (!closest) {
                    tHit = tBest;
                    return true;
                }
            }
        }
    }
    tHit = tBest;
    return found;
}

bool CollisionModel3D::rayQuery(const float origin[3], const float direction[3], bool closest,
                                float segMin, float segMax)
{
    hasHit_ = false;
    if (!finalized_ || wide_.empty()) return false;
    if (direction[0] == 0.0f && direction[1] == 0.0f && direction[2] == 0.0f) return false;

    float t = 0.0f;
    bool hit;
    const int zeros = (direction[0] == 0.0f) + (direction[1] == 0.0f) + (direction[2] == 0.0f);
    if (zeros == 2 && direction[0] > 0.0f) {
        hit = traverse(AxialRay<0>(origin, direction[0]), closest, segMin, segMax, t);
    } else if (zeros == 2 && direction[1] > 0.0f) {
        hit = traverse(AxialRay<1>(origin, direction[1]), closest, segMin, segMax, t);
    } else if (zeros == 2 && direction[2] > 0.0f) {
        hit = traverse(AxialRay<2>(origin, direction[2]), closest, segMin, segMax, t);
    } else {
        hit = traverse(GeneralRay(origin, direction), closest, segMin, segMax, t);
    }
    if (!hit) return false;
    for (int i = 0; i < 3; ++i) hitPoint_[i] = origin[i] + t * direction[i];
    hasHit_ = true;
    return true;
}

bool CollisionModel3D::collisionPoint(float point[3]) const
{
    if (!hasHit_) return false;
    std::copy(hitPoint_, hitPoint_ + 3, point);
    return true;
}

std::unique_ptr<CollisionModel3D> newCollisionModel3D()
{
    return std::make_unique<CollisionModel3D>();
}

}  // namespace inertial
