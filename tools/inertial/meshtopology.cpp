#include "tools/inertial/meshtopology.h"

#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <cstring>

namespace inertial {

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;

std::uint32_t bitsOf(float x)
{
    x += 0.0f;  // -0 becomes +0
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

std::uint64_t bitsOf(double x)
{
    x += 0.0;  // -0 becomes +0
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

template <class Real>
std::uint64_t hashOf(const Real p[3])
{
    std::uint64_t h = bitsOf(p[0]) * 0x9e3779b97f4a7c15ull;
    h ^= (h >> 29) + bitsOf(p[1]) * 0xbf58476d1ce4e5b9ull;
    h ^= (h >> 31) + bitsOf(p[2]) * 0x94d049bb133111ebull;
    return h ^ (h >> 32);
}

template <class Real>
bool samePosition(const Real* p, const Real* q)
{
    return bitsOf(p[0]) == bitsOf(q[0]) && bitsOf(p[1]) == bitsOf(q[1]) &&
           bitsOf(p[2]) == bitsOf(q[2]);
}

// The triangle across an edge, and whether both run along the edge the same
// way (so that one of them is wound against the other): triangle << 1 | same,
// or kNone.
using Neighbour = std::uint32_t;

// Colours each connected piece of triangles by a consistent winding, starting
// from its first triangle: shell and colour per triangle, the defects' count of
// triangles against their neighbours and of one-sided pieces, and each
// triangle's place against its shell's majority.
void colourShells(const std::vector<Neighbour>& neighbours, const std::vector<bool>& hasEdges,
                  MeshTopology& topology)
{
    const std::size_t triangles = hasEdges.size();
    std::vector<signed char> colour(triangles, -1);
    std::vector<std::uint8_t> majority;
    std::vector<std::uint32_t> queue;
    topology.shell.assign(triangles, MeshTopology::kNoShell);
    for (std::size_t seed = 0; seed < triangles; ++seed) {
        if (colour[seed] >= 0 || !hasEdges[seed]) continue;
        const auto shell = static_cast<std::uint32_t>(topology.shells++);
        std::size_t counts[2] = {1, 0};
        bool contradiction = false;
        colour[seed] = 0;
        topology.shell[seed] = shell;
        queue.assign(1, static_cast<std::uint32_t>(seed));
        while (!queue.empty()) {
            const std::uint32_t t = queue.back();
            queue.pop_back();
            for (int k = 0; k < 3; ++k) {
                const Neighbour n = neighbours[3 * std::size_t(t) + k];
                if (n == kNone) continue;
                const std::uint32_t other = n >> 1;
                const signed char want = (n & 1) ? 1 - colour[t] : colour[t];
                if (colour[other] < 0) {
                    colour[other] = want;
                    topology.shell[other] = shell;
                    ++counts[want];
                    queue.push_back(other);
                } else if (colour[other] != want) {
                    contradiction = true;  // a one-sided piece, like a Moebius strip
                }
            }
        }
        const std::size_t smaller = std::min(counts[0], counts[1]);
        topology.defects.flippedFaces += contradiction ? std::max<std::size_t>(smaller, 1) : smaller;
        if (contradiction) ++topology.defects.oneSidedPieces;
        majority.push_back(counts[1] > counts[0] ? 1 : 0);
    }
    topology.againstShell.assign(triangles, 0);
    for (std::size_t t = 0; t < triangles; ++t)
        if (colour[t] >= 0) topology.againstShell[t] = colour[t] != majority[topology.shell[t]];
}

}  // namespace

template <class Real>
std::uint32_t PointWelderOf<Real>::add(const Real p[3])
{
    if (2 * (size() + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hashOf(p) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t id = slots_[slot];
        if (id == kNone) {
            const auto fresh = static_cast<std::uint32_t>(size());
            points_.insert(points_.end(), p, p + 3);
            slots_[slot] = fresh;
            return fresh;
        }
        if (samePosition(p, &points_[3 * std::size_t(id)])) return id;
    }
}

template <class Real>
void PointWelderOf<Real>::grow()
{
    std::vector<std::uint32_t> slots(std::max<std::size_t>(64, 2 * slots_.size()), kNone);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t id = 0; id < size(); ++id) {
        std::size_t slot = hashOf(&points_[3 * id]) & mask;
        while (slots[slot] != kNone) slot = (slot + 1) & mask;
        slots[slot] = static_cast<std::uint32_t>(id);
    }
    slots_ = std::move(slots);
}

template <class Real>
std::vector<Real> PointWelderOf<Real>::takePoints()
{
    std::vector<std::uint32_t>().swap(slots_);
    return std::move(points_);
}

template class PointWelderOf<float>;
template class PointWelderOf<double>;

std::vector<std::uint32_t> weldPoints(const float* xyz, std::size_t count, std::size_t& distinct)
{
    // As PointWelder, with the table's slots naming the first point at each position among the
    // points given: no copy of them.
    std::size_t size = 64;
    while (size < 2 * count) size *= 2;
    const std::size_t mask = size - 1;
    std::vector<std::uint32_t> slots(size, kNone);
    std::vector<std::uint32_t> ids(count);
    distinct = 0;
    for (std::size_t p = 0; p < count; ++p) {
        const float* point = xyz + 3 * p;
        for (std::size_t slot = hashOf(point) & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t first = slots[slot];
            if (first == kNone) {
                slots[slot] = static_cast<std::uint32_t>(p);
                ids[p] = static_cast<std::uint32_t>(distinct++);
                break;
            }
            if (samePosition(point, xyz + 3 * std::size_t(first))) {
                ids[p] = ids[first];
                break;
            }
        }
    }
    return ids;
}

namespace {

// The triangle across each edge of each triangle (kNone for an edge used once or more than
// twice), and the edges' defects; hasEdges marks the triangles of three distinct corners.
// Its lists by point are gone when it returns, before the shells are coloured.
std::vector<Neighbour> findNeighbours(const std::vector<float>& points,
                                      const std::vector<std::uint32_t>& corners,
                                      std::vector<bool>& hasEdges, MeshDefects& defects)
{
    const std::size_t triangles = corners.size() / 3;
    std::size_t distinct = 0;
    const std::vector<std::uint32_t> welded = weldPoints(points.data(), points.size() / 3, distinct);
    auto corner = [&](std::size_t t, int k) { return welded[corners[3 * t + k]]; };

    // The triangle corners at each welded point (3 * triangle + corner), of the
    // triangles that have three distinct corners.
    hasEdges.assign(triangles, false);
    std::vector<std::uint32_t> first(distinct + 1, 0);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        hasEdges[t] = a != b && b != c && c != a;
        if (hasEdges[t])
            for (int k = 0; k < 3; ++k) ++first[corner(t, k) + 1];
    }
    for (std::size_t p = 0; p < distinct; ++p) first[p + 1] += first[p];
    std::vector<std::uint32_t> at = hugeVector<std::uint32_t>(first[distinct], 0);
    {
        std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
        for (std::size_t t = 0; t < triangles; ++t)
            if (hasEdges[t])
                for (int k = 0; k < 3; ++k)
                    at[fill[corner(t, k)]++] = static_cast<std::uint32_t>(3 * t + k);
    }

    // A closed, consistently wound surface uses every edge twice, once each way. The uses of
    // each edge are gathered at its lower point: each corner there gives the edge that leaves
    // it for the next corner and the one that arrives from the corner before, and these are
    // sorted by their other point. The work grows with the triangles at a point times their
    // logarithm, not with their square (a fan of a million triangles about one point).
    struct Use {
        std::uint32_t other;     // the edge's other point
        std::uint32_t triangle;
        std::uint8_t edge;       // the triangle's edge k, from its corner k to corner k + 1
        bool leaving;            // the edge runs from the point to the other
    };
    std::vector<Use> uses;
    std::vector<Neighbour> neighbours = hugeVector<Neighbour>(3 * triangles, kNone);
    for (std::size_t p = 0; p < distinct; ++p) {
        uses.clear();
        for (std::uint32_t i = first[p]; i < first[p + 1]; ++i) {
            const std::uint32_t t = at[i] / 3;
            const int c = static_cast<int>(at[i] % 3);
            const std::uint32_t next = corner(t, (c + 1) % 3), before = corner(t, (c + 2) % 3);
            if (next > p) uses.push_back({next, t, static_cast<std::uint8_t>(c), true});
            if (before > p) uses.push_back({before, t, static_cast<std::uint8_t>((c + 2) % 3), false});
        }
        std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) { return a.other < b.other; });
        for (std::size_t g = 0, h = 0; g < uses.size(); g = h) {
            while (h < uses.size() && uses[h].other == uses[g].other) ++h;
            if (h - g == 1) {
                ++defects.openEdges;
            } else if (h - g == 2) {
                const Use& a = uses[g];
                const Use& b = uses[g + 1];
                const Neighbour same = a.leaving == b.leaving ? 1 : 0;
                neighbours[3 * std::size_t(a.triangle) + a.edge] = b.triangle << 1 | same;
                neighbours[3 * std::size_t(b.triangle) + b.edge] = a.triangle << 1 | same;
            } else {
                ++defects.overusedEdges;
            }
        }
    }
    return neighbours;
}

}  // namespace

MeshTopology analyseTopology(const std::vector<float>& points,
                             const std::vector<std::uint32_t>& corners)
{
    MeshTopology topology;
    std::vector<bool> hasEdges;
    const std::vector<Neighbour> neighbours =
        findNeighbours(points, corners, hasEdges, topology.defects);
    colourShells(neighbours, hasEdges, topology);
    return topology;
}

MeshDefects findDefects(const std::vector<float>& points, const std::vector<std::uint32_t>& corners)
{
    return analyseTopology(points, corners).defects;
}

}  // namespace inertial
