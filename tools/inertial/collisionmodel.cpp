#include "tools/inertial/collisionmodel.h"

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

float CornerWeights::parameter(float az, float bz, float cz) const
{
    if (exact) return static_cast<float>((ud * az + vd * bz + wd * cz) / (ud + vd + wd));
    return (u * az + v * bz + w * cz) / (u + v + w);
}

namespace {

// A visit pops one entry and pushes at most four, so the stack grows by at
// most three per level of the tree.
constexpr int kStackSize = 3 * kMaxRayTreeDepth + 1;
// Relative slack that keeps the box test conservative against the rounding of
// the triangle test (a few units in the last place of a float).
constexpr float kBoxSlack = 4.0f * std::numeric_limits<float>::epsilon();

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

// The rare case of weightsOf: an edge function is zero in float, so the
// origin lies on an edge or a vertex as far as float can tell. Decided in
// double, where the products of floats are exact, with exact ties broken
// consistently. Kept out of line so the common path stays small.
[[gnu::noinline]] bool weightsOnEdge(float ax, float ay, float bx, float by, float cx, float cy,
                                     CornerWeights& weights)
{
    const double ud = double(cx) * by - double(cy) * bx;
    const double vd = double(ax) * cy - double(ay) * cx;
    const double wd = double(bx) * ay - double(by) * ax;
    const int su = ud != 0.0 ? signOf(ud) : tieBreakSign(cx, cy, bx, by);
    const int sv = vd != 0.0 ? signOf(vd) : tieBreakSign(ax, ay, cx, cy);
    const int sw = wd != 0.0 ? signOf(wd) : tieBreakSign(bx, by, ax, ay);
    if (su == 0 || su != sv || sv != sw) return false;
    if (ud + vd + wd == 0.0) return false;
    weights.exact = true;
    weights.ud = ud;
    weights.vd = vd;
    weights.wd = wd;
    return true;
}

// Whether a ray meets the triangle whose corners are given relative to the ray
// origin, (x, y) in the plane across the ray in an order that keeps the
// winding, and with what weights (see CornerWeights). The edge functions are
// twice the signed areas of the projected triangles (origin, B, C),
// (origin, C, A) and (origin, A, B); the origin lies in the triangle when
// all three have one sign.
inline bool weightsOf(float ax, float ay, float bx, float by, float cx, float cy,
                      CornerWeights& weights)
{
    const float u = cx * by - cy * bx;
    const float v = ax * cy - ay * cx;
    const float w = bx * ay - by * ax;
    // Written with & and | rather than && and ||: most tested triangles are
    // misses, and one well-predicted branch costs less than several random ones.
    const bool positive = (u > 0.0f) & (v > 0.0f) & (w > 0.0f);
    const bool negative = (u < 0.0f) & (v < 0.0f) & (w < 0.0f);
    if (positive | negative) {
        weights.exact = false;
        weights.u = u;
        weights.v = v;
        weights.w = w;
        return true;
    }
    const bool someZero = (u == 0.0f) | (v == 0.0f) | (w == 0.0f);
    const bool mixed =
        ((u < 0.0f) | (v < 0.0f) | (w < 0.0f)) & ((u > 0.0f) | (v > 0.0f) | (w > 0.0f));
    if (!someZero | mixed) return false;
    return weightsOnEdge(ax, ay, bx, by, cx, cy, weights);
}

// Hit test of one triangle whose corners are given relative to the ray origin:
// (x, y) as for weightsOf, and z along the ray in units of the direction's
// length. On a hit, t is the ray parameter.
inline bool hitProjected(float ax, float ay, float az, float bx, float by, float bz, float cx,
                         float cy, float cz, float& t)
{
    CornerWeights weights;
    if (!weightsOf(ax, ay, bx, by, cx, cy, weights)) return false;
    t = weights.parameter(az, bz, cz);
    return true;
}

// The edge case of the packed test: hitProjected for a lane whose edge functions in float
// left it undecided.
bool hitOnEdge(float ax, float ay, float az, float bx, float by, float bz, float cx, float cy,
               float cz, float& t)
{
    CornerWeights weights;
    if (!weightsOnEdge(ax, ay, bx, by, cx, cy, weights)) return false;
    t = weights.parameter(az, bz, cz);
    return true;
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
    added_.insert(added_.end(), {x1, y1, z1, x2, y2, z2, x3, y3, z3});
}

void CollisionModel3D::addTriangle(const float c[9])
{
    addTriangle(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
}

void CollisionModel3D::finalize()
{
    if (finalized_) return;
    // The corners added are the points: triangle t names points 3t, 3t + 1 and 3t + 2.
    ownPoints_ = std::move(added_);
    release(added_);
    points_ = ownPoints_.data();
    std::vector<std::uint32_t> triangles(ownPoints_.size() / 3);
    for (std::size_t i = 0; i < triangles.size(); ++i) triangles[i] = static_cast<std::uint32_t>(i);
    build(triangles.data(), triangles.size() / 3);
}

void CollisionModel3D::finalizeIndexed(const float* points, const std::uint32_t* triangles,
                                       std::size_t count)
{
    if (finalized_) return;
    release(added_);
    points_ = points;
    build(triangles, count);
}

// The tree over the triangles, and their point numbers in its order.
void CollisionModel3D::build(const std::uint32_t* triangles, std::size_t count)
{
    finalized_ = true;
    const std::vector<std::uint32_t> order =
        buildRayTree(points_, triangles, static_cast<std::uint32_t>(count), wide_);
    reserveHuge(corners_, 3 * order.size());
    for (std::uint32_t t : order)
        corners_.insert(corners_.end(), triangles + 3 * std::size_t(t), triangles + 3 * std::size_t(t) + 3);
}

void CollisionModel3D::assignMoved(const CollisionModel3D& source, const float shift[3])
{
    release(added_);
    ownPoints_ = source.ownPoints_;
    points_ = ownPoints_.empty() ? source.points_ : ownPoints_.data();
    std::copy(source.shift_, source.shift_ + 3, shift_);
    shifted_ = source.shifted_;
    corners_ = source.corners_;
    wide_ = source.wide_;
    finalized_ = source.finalized_;
    moveBy(shift);
}

void CollisionModel3D::moveBy(const float shift[3])
{
    hasHit_ = false;
    if (ownPoints_.empty() && shifted_) {
        // Moved twice over the caller's points: the first move made for good, in a copy.
        std::uint32_t points = 0;
        for (std::uint32_t p : corners_) points = std::max(points, p + 1);
        ownPoints_.resize(3 * std::size_t(points));
        for (std::size_t i = 0; i < ownPoints_.size(); ++i) ownPoints_[i] = points_[i] - shift_[i % 3];
        points_ = ownPoints_.data();
        std::fill(shift_, shift_ + 3, 0.0f);
        shifted_ = false;
    }
    if (ownPoints_.empty()) {
        std::copy(shift, shift + 3, shift_);
        shifted_ = true;
    }
    for (std::size_t i = 0; i < ownPoints_.size(); ++i) ownPoints_[i] -= shift[i % 3];
    for (WideNode& w : wide_) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < 4; ++i) {  // empty slots stay empty: infinity less a number
                w.lo[axis][i] -= shift[axis];
                w.hi[axis][i] -= shift[axis];
            }
        }
    }
}

#if defined(__SSE2__)
namespace {

// A point's coordinates and a 0 in the fourth lane, read without going past the point.
inline __m128 loadPoint(const float* p)
{
    const __m128 xy = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

}  // namespace
#endif

// Lanes past the leaf's end repeat its last triangle: the same hit found twice changes
// nothing, and no lane waits on a branch that leaves of every size would mispredict.
// Subtracting a shift of 0 leaves every coordinate as it is (-0 included).
[[gnu::always_inline]] inline void CollisionModel3D::gather(std::uint32_t first,
                                                            std::uint32_t count, Pack& pack) const
{
    const std::uint32_t* triangle[4];
    for (std::uint32_t i = 0; i < 4; ++i)
        triangle[i] = &corners_[3 * std::size_t(first + std::min(i, count - 1))];
#if defined(__SSE2__)
    // Corner k of the four triangles, a point a lane, turned into one vector per coordinate.
    const __m128 shift = _mm_setr_ps(shift_[0], shift_[1], shift_[2], 0.0f);
    for (int k = 0; k < 3; ++k) {
        __m128 lane[4];
        for (int i = 0; i < 4; ++i)
            lane[i] = _mm_sub_ps(loadPoint(points_ + 3 * std::size_t(triangle[i][k])), shift);
        _MM_TRANSPOSE4_PS(lane[0], lane[1], lane[2], lane[3]);
        for (int axis = 0; axis < 3; ++axis) _mm_store_ps(pack.v[3 * k + axis], lane[axis]);
    }
#else
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis)
                pack.v[3 * k + axis][i] = points_[3 * std::size_t(triangle[i][k]) + axis] - shift_[axis];
#endif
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
    std::uint32_t stackRef[kStackSize];    // wide node, or first triangle of a leaf
    std::uint32_t stackCount[kStackSize];  // 0 for a wide node, else triangles of the leaf
    float stackNear[kStackSize];
    stackRef[0] = 0;
    stackCount[0] = 0;
    stackNear[0] = -std::numeric_limits<float>::max();
    int top = 1;
    float tBest = segMax;
    bool found = false;
    while (top > 0) {
        --top;
        if (stackNear[top] > tBest) continue;
        if (stackCount[top] == 0) {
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
                    stackCount[k] = stackCount[k - 1];
                    stackNear[k] = stackNear[k - 1];
                }
                stackRef[k] = node.child[i];
                stackCount[k] = node.count[i];
                stackNear[k] = tNear[i];
            }
            continue;
        }
        const std::uint32_t end = stackRef[top] + stackCount[top];
        for (std::uint32_t p = stackRef[top]; p < end; p += 4) {
            Pack pack;
            gather(p, std::min<std::uint32_t>(4, end - p), pack);
            float t[4];
            int hits = ray.hitPack(pack.v, t);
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

// Every leaf whose box the line passes through (across the axis; along it the line has no
// end), every triangle of it that the line crosses.
template <int Axis>
bool CollisionModel3D::crossColumnAlong(const float origin[3], ColumnCrossings& column) const
{
    constexpr int kx = AxialRay<Axis>::KX, ky = AxialRay<Axis>::KY;
    float start[3] = {origin[0], origin[1], origin[2]};
    start[Axis] = 0.0f;
    const AxialRay<Axis> line(start, 1.0f);
    const float most = std::numeric_limits<float>::max();
    std::uint32_t stack[kStackSize];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const WideNode& node = wide_[stack[--top]];
        float tNear[4];
        int mask = line.span4(node.lo, node.hi, -most, most, tNear);
        while (mask != 0) {
            const int i = __builtin_ctz(static_cast<unsigned>(mask));
            mask &= mask - 1;
            if (node.count[i] == 0) {
                stack[top++] = node.child[i];
                continue;
            }
            for (std::uint32_t p = node.child[i]; p < node.child[i] + node.count[i]; ++p) {
                const std::uint32_t* triangle = &corners_[3 * std::size_t(p)];
                float across[3][2];
                ColumnCrossings::Crossing crossing;
                for (int k = 0; k < 3; ++k) {
                    const float* point = points_ + 3 * std::size_t(triangle[k]);
                    across[k][0] = (point[kx] - shift_[kx]) - line.ox;
                    across[k][1] = (point[ky] - shift_[ky]) - line.oy;
                    crossing.z[k] = point[Axis] - shift_[Axis];
                }
                if (!weightsOf(across[0][0], across[0][1], across[1][0], across[1][1], across[2][0],
                               across[2][1], crossing.weights))
                    continue;
                if (column.crossings_.size() == kMostColumnCrossings) {
                    column.crossings_.clear();
                    return false;
                }
                column.crossings_.push_back(crossing);
            }
        }
    }
    return true;
}

bool CollisionModel3D::crossColumn(const float origin[3], int axis,
                                   ColumnCrossings& column) const
{
    column.crossings_.clear();
    if (!finalized_ || wide_.empty()) return true;
    if (axis == 0) return crossColumnAlong<0>(origin, column);
    if (axis == 1) return crossColumnAlong<1>(origin, column);
    return crossColumnAlong<2>(origin, column);
}

bool ColumnCrossings::closestFrom(float from, float& at) const
{
    // As rayQuery: the ray parameter of each crossing from this origin, the smallest in range.
    const float segMax = 3.4e38f;
    float tBest = segMax;
    bool found = false;
    for (const Crossing& c : crossings_) {
        const float t = c.weights.parameter(c.z[0] - from, c.z[1] - from, c.z[2] - from);
        if ((t < 0.0f) | (t > tBest) | (found & (t >= tBest))) continue;
        tBest = t;
        found = true;
    }
    if (found) at = from + tBest * 1.0f;
    return found;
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
