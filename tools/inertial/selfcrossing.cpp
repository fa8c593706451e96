/*
 * Finds pairs of triangles that pass through each other without testing every pair. Each
 * triangle's box is entered into the cells of a uniform grid, the entries are sorted by cell, and
 * only triangles that share a cell are compared. Cheap tests come first: overlapping boxes, the
 * one cell in which a pair counts, no common corner. What remains gets the exact test of the edges
 * of each triangle against the other. Two counters bound the work, and when one runs out the
 * result so far is returned, marked as not complete.
 */
#include "tools/inertial/selfcrossing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "tools/inertial/meshtopology.h"

namespace inertial {

namespace {

using Point = std::array<double, 3>;

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Whether the segment p-q passes through triangle (a, b, c), its edges included: across the
// triangle's plane strictly between its ends (Moeller and Trumbore, in double). A segment that
// ends on the triangle or lies in its plane only touches it.
bool segmentCrosses(const Point& p, const Point& q, const Point& a, const Point& b, const Point& c)
{
    // Slack in opposite senses: u and v may lie slightly outside the triangle, so that its edges
    // count, while t must lie slightly inside the segment, so that an end resting on the triangle
    // does not.
    constexpr double kInside = 1e-9;
    const Point d = minus(q, p), e1 = minus(b, a), e2 = minus(c, a);
    const Point h = cross(d, e2);
    const double det = dot(e1, h);
    // The limit scales with the three lengths, so mesh size does not matter. It catches a segment
    // parallel to the plane and, through the equals sign, a segment or triangle side of zero
    // length, before det is divided by.
    if (std::fabs(det) <= 1e-12 * std::sqrt(dot(d, d) * dot(e1, e1) * dot(e2, e2))) return false;
    const Point s = minus(p, a);
    const double u = dot(s, h) / det;
    if (u < -kInside || u > 1 + kInside) return false;
    const Point k = cross(s, e1);
    const double v = dot(d, k) / det;
    if (v < -kInside || u + v > 1 + kInside) return false;
    // t is the fraction of the way from p to q: with p at height -1 and q at 3 over a triangle at
    // height 0, t is 0.25; with q at height 0 it is 1 and refused.
    const double t = dot(e2, k) / det;
    return t > kInside && t < 1 - kInside;
}

bool trianglesCross(const Point (&s)[3], const Point (&t)[3])
{
    // Both directions are needed: a small triangle's edges may pierce a large one whose own edges
    // all miss it.
    for (int k = 0; k < 3; ++k) {
        if (segmentCrosses(s[k], s[(k + 1) % 3], t[0], t[1], t[2])) return true;
        if (segmentCrosses(t[k], t[(k + 1) % 3], s[0], s[1], s[2])) return true;
    }
    return false;
}

struct Box {
    float lo[3], hi[3];
};

}  // namespace

SelfCrossing findSelfCrossings(const std::vector<float>& points,
                               const std::vector<std::uint32_t>& triangles, double maxTests)
{
    SelfCrossing result;
    const std::size_t count = triangles.size() / 3;
    if (count < 2) return result;
    std::size_t distinct = 0;
    const std::vector<std::uint32_t> welded = weldPoints(points.data(), points.size() / 3, distinct);
    auto corner = [&](std::size_t t, int k) { return &points[3 * std::size_t(triangles[3 * t + k])]; };

    // Boxes, and cells about twice the mean box: a triangle lies in a few cells.
    std::vector<Box> boxes(count);
    // Becomes the lowest corner of all boxes, so that x - lo in cellOf is never negative when it
    // is cast to an unsigned number.
    float lo[3] = {corner(0, 0)[0], corner(0, 0)[1], corner(0, 0)[2]};
    double mean = 0;
    for (std::size_t t = 0; t < count; ++t) {
        Box& b = boxes[t];
        for (int i = 0; i < 3; ++i) {
            b.lo[i] = std::min({corner(t, 0)[i], corner(t, 1)[i], corner(t, 2)[i]});
            b.hi[i] = std::max({corner(t, 0)[i], corner(t, 1)[i], corner(t, 2)[i]});
            lo[i] = std::min(lo[i], b.lo[i]);
            mean += (double(b.hi[i]) - b.lo[i]) / (3.0 * count);
        }
    }
    // The floor keeps cellOf from dividing by zero when every box is a single point.
    double cell = std::max(2 * mean, 1e-30);
    // (cell key, triangle), sorted by cell; a cell key packs three 21-bit cell numbers.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> entries;
    auto cellOf = [&](double x, int i) {
        // Clamped to 2^21 - 1, so that a number never spills into its neighbour's bits in the key;
        // cells farther out merge into the last one.
        return static_cast<std::uint64_t>(std::min(std::floor((x - lo[i]) / cell), 2097151.0));
    };
    for (bool fits = false; !fits; cell *= 2) {
        entries.clear();
        fits = true;
        for (std::size_t t = 0; t < count && fits; ++t) {
            const Box& b = boxes[t];
            const std::uint64_t x0 = cellOf(b.lo[0], 0), x1 = cellOf(b.hi[0], 0);
            const std::uint64_t y0 = cellOf(b.lo[1], 1), y1 = cellOf(b.hi[1], 1);
            const std::uint64_t z0 = cellOf(b.lo[2], 2), z1 = cellOf(b.hi[2], 2);
            for (std::uint64_t x = x0; x <= x1; ++x)
                for (std::uint64_t y = y0; y <= y1; ++y)
                    for (std::uint64_t z = z0; z <= z1; ++z)
                        entries.emplace_back(x << 42 | y << 21 | z, static_cast<std::uint32_t>(t));
            // At most 16 entries a triangle on average, plus 64: 1664 for 100 triangles. Beyond
            // that the pass stops and starts again with cells twice as wide.
            fits = entries.size() <= 16 * count + 64;
        }
    }
    // The loop doubles cell once more after the pass that fits. Undone here, because cellOf must
    // give the same cells below as in the stored keys.
    cell /= 2;
    std::sort(entries.begin(), entries.end());

    double tests = 0, examined = 0;
    for (std::size_t run = 0; run < entries.size();) {
        std::size_t end = run;
        while (end < entries.size() && entries[end].first == entries[run].first) ++end;
        for (std::size_t i = run; i < end; ++i) {
            for (std::size_t j = i + 1; j < end; ++j) {
                // Counts pairs that fail the cheap tests too, so a crowded cell cannot make the
                // loops run on without reaching maxTests.
                if (++examined > 10 * maxTests) {
                    result.complete = false;
                    return result;
                }
                const std::uint32_t a = entries[i].second, b = entries[j].second;
                const Box &p = boxes[a], &q = boxes[b];
                bool overlap = true;
                double meet[3];
                for (int k = 0; k < 3 && overlap; ++k) {
                    overlap = p.lo[k] <= q.hi[k] && q.lo[k] <= p.hi[k];
                    meet[k] = std::max(p.lo[k], q.lo[k]);
                }
                if (!overlap) continue;
                // Each pair once: in the cell of the lowest corner of where the boxes meet.
                const std::uint64_t home = cellOf(meet[0], 0) << 42 | cellOf(meet[1], 1) << 21 | cellOf(meet[2], 2);
                // Boxes from 2 to 7 and from 5 to 9 on one axis, with cells of 2 from 0, share
                // cells 2 and 3; they meet from 5 on, so the pair counts in cell 2 only.
                if (home != entries[run].first) continue;
                bool shared = false;
                for (int u = 0; u < 3; ++u)
                    for (int v = 0; v < 3; ++v)
                        shared = shared || welded[triangles[3 * a + u]] == welded[triangles[3 * b + v]];
                if (shared) continue;
                if (++tests > maxTests) {
                    result.complete = false;
                    return result;
                }
                Point s[3], t[3];
                for (int k = 0; k < 3; ++k)
                    for (int i2 = 0; i2 < 3; ++i2) {
                        s[k][i2] = corner(a, k)[i2];
                        t[k][i2] = corner(b, k)[i2];
                    }
                if (!trianglesCross(s, t)) continue;
                // The first pair follows the order of the cells, so it need not have the lowest
                // triangle numbers.
                if (result.pairs++ == 0) {
                    result.first[0] = std::min(a, b);
                    result.first[1] = std::max(a, b);
                }
            }
        }
        run = end;
    }
    return result;
}

}  // namespace inertial
