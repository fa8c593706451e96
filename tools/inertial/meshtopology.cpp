#include "tools/inertial/meshtopology.h"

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

std::uint64_t hashOf(const std::uint32_t key[3])
{
    std::uint64_t h = key[0] * 0x9e3779b97f4a7c15ull;
    h ^= (h >> 29) + key[1] * 0xbf58476d1ce4e5b9ull;
    h ^= (h >> 31) + key[2] * 0x94d049bb133111ebull;
    return h ^ (h >> 32);
}

// One use of an undirected edge: the edge (low vertex, high vertex), the
// triangle using it, and whether the triangle runs along it from low to high.
struct EdgeUse {
    std::uint64_t edge;
    std::uint32_t triangle;
    bool forward;
};

// Two triangles across a shared edge; same: both run along it the same way,
// so one of them is wound against the other.
struct Neighbour {
    std::uint32_t triangle = kNone;
    bool same = false;
};

// Colours each connected piece of triangles by a consistent winding, starting
// from an arbitrary triangle, and counts the smaller colour of every piece.
std::size_t countFlipped(const std::vector<Neighbour>& neighbours, std::size_t triangles)
{
    std::vector<signed char> colour(triangles, -1);
    std::vector<std::uint32_t> queue;
    std::size_t flipped = 0;
    for (std::size_t seed = 0; seed < triangles; ++seed) {
        if (colour[seed] >= 0) continue;
        std::size_t counts[2] = {1, 0};
        bool contradiction = false;
        colour[seed] = 0;
        queue.assign(1, static_cast<std::uint32_t>(seed));
        while (!queue.empty()) {
            const std::uint32_t t = queue.back();
            queue.pop_back();
            for (int k = 0; k < 3; ++k) {
                const Neighbour& n = neighbours[3 * std::size_t(t) + k];
                if (n.triangle == kNone) continue;
                const signed char want = n.same ? 1 - colour[t] : colour[t];
                if (colour[n.triangle] < 0) {
                    colour[n.triangle] = want;
                    ++counts[want];
                    queue.push_back(n.triangle);
                } else if (colour[n.triangle] != want) {
                    contradiction = true;  // a one-sided piece, like a Moebius strip
                }
            }
        }
        const std::size_t smaller = std::min(counts[0], counts[1]);
        flipped += contradiction ? std::max<std::size_t>(smaller, 1) : smaller;
    }
    return flipped;
}

}  // namespace

std::vector<std::uint32_t> weldPoints(const float* xyz, std::size_t count, std::size_t& distinct)
{
    // Open addressing, at most half full: slot -> number, keys by number.
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    std::vector<std::uint32_t> slots(size, kNone);
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> ids(count);
    for (std::size_t p = 0; p < count; ++p) {
        const std::uint32_t key[3] = {bitsOf(xyz[3 * p]), bitsOf(xyz[3 * p + 1]),
                                      bitsOf(xyz[3 * p + 2])};
        std::size_t slot = hashOf(key) & (size - 1);
        while (true) {
            const std::uint32_t id = slots[slot];
            if (id == kNone) {
                const auto fresh = static_cast<std::uint32_t>(keys.size() / 3);
                keys.insert(keys.end(), key, key + 3);
                slots[slot] = fresh;
                ids[p] = fresh;
                break;
            }
            if (std::equal(key, key + 3, &keys[3 * std::size_t(id)])) {
                ids[p] = id;
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
    }
    distinct = keys.size() / 3;
    return ids;
}

MeshDefects findDefects(const std::vector<float>& points, const std::vector<std::uint32_t>& corners)
{
    const std::size_t triangles = corners.size() / 3;
    std::size_t distinct = 0;
    const std::vector<std::uint32_t> welded = weldPoints(points.data(), points.size() / 3, distinct);

    std::vector<EdgeUse> uses;
    uses.reserve(3 * triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::uint32_t c[3] = {welded[corners[3 * t]], welded[corners[3 * t + 1]],
                                    welded[corners[3 * t + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t from = c[k], to = c[(k + 1) % 3];
            const std::uint64_t low = std::min(from, to), high = std::max(from, to);
            uses.push_back({low << 32 | high, static_cast<std::uint32_t>(t), from < to});
        }
    }
    std::sort(uses.begin(), uses.end(),
              [](const EdgeUse& a, const EdgeUse& b) { return a.edge < b.edge; });

    // A closed, consistently wound surface uses every edge twice, once each way.
    MeshDefects defects;
    std::vector<Neighbour> neighbours(3 * triangles);
    auto link = [&](std::uint32_t from, std::uint32_t to, bool same) {
        for (int k = 0; k < 3; ++k) {
            Neighbour& n = neighbours[3 * std::size_t(from) + k];
            if (n.triangle == kNone) {
                n = {to, same};
                return;
            }
        }
    };
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i + 1;
        while (j < uses.size() && uses[j].edge == uses[i].edge) ++j;
        if (j - i == 1) {
            ++defects.openEdges;
        } else if (j - i > 2) {
            ++defects.overusedEdges;
        } else {
            const bool same = uses[i].forward == uses[i + 1].forward;
            link(uses[i].triangle, uses[i + 1].triangle, same);
            link(uses[i + 1].triangle, uses[i].triangle, same);
        }
        i = j;
    }
    defects.flippedFaces = countFlipped(neighbours, triangles);
    return defects;
}

}  // namespace inertial
