#pragma once

// The split both box trees are built with (the engine's mesh tree and inertial's ray tree): the
// triangles of a node are put into bins by their centres along each axis, and the node is cut
// between the two bins where the surface-area cost is lowest. Each tree keeps its own rule for
// when a node becomes a leaf and its own node layout. Plain floats, no Coin: the tool uses it too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace binnedsplit {

constexpr int BINS = 16;

// An axis-aligned box, empty until grown. The fourth lane pads each row to 16 bytes, so that
// growing one box by another compiles to two vector instructions.
struct alignas(16) Box
{
    static constexpr float MOST = std::numeric_limits<float>::max();
    float lo[4] = {MOST, MOST, MOST, MOST};
    float hi[4] = {-MOST, -MOST, -MOST, -MOST};

    void grow(const float p[3])
    {
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    void grow(const Box& b)
    {
        for (int i = 0; i < 4; ++i) {
            lo[i] = std::min(lo[i], b.lo[i]);
            hi[i] = std::max(hi[i], b.hi[i]);
        }
    }
    bool empty() const { return lo[0] > hi[0]; }
    // Half the surface area: the chance that a ray or another box meets this one grows with it.
    float halfArea() const
    {
        if (empty()) return 0.0f;
        const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        return dx * dy + dy * dz + dz * dx;
    }
};

// One triangle while a tree is built: its box, its centre, and its index in the mesh.
struct Item
{
    Box box;
    float centre[3];
    std::uint32_t index;
};

// The bin of centre coordinate `c` on an axis whose centres start at `lo`, with `scale` = BINS /
// their extent (a NaN goes to bin 0).
inline int binOf(float c, float lo, float scale)
{
    const float at = (c - lo) * scale;
    return at >= BINS - 1 ? BINS - 1 : at > 0 ? static_cast<int>(at) : 0;
}

// The cheapest cut: along `axis`, bins below `bin` on the first side. No axis: no cut has
// triangles on both sides.
struct Split
{
    int axis = -1;
    int bin = 0;
    float cost = std::numeric_limits<float>::max();  // Σ side area × side's triangles
    float lo = 0, scale = 0;                          // the binning along `axis`
};

// The cheapest cut of items[0, count) over the axes along which `usable` allows one, binned
// over `centres` (the box of the items' centres). Axes where the centres do not spread are
// skipped.
inline Split findSplit(const Item* items, std::size_t count, const Box& centres,
                       const bool usable[3])
{
    float scale[3];
    bool binned[3];
    for (int k = 0; k < 3; ++k) {
        binned[k] = usable[k] && centres.hi[k] > centres.lo[k];
        scale[k] = binned[k] ? BINS / (centres.hi[k] - centres.lo[k]) : 0.0f;
    }
    Split best;
    if (!binned[0] && !binned[1] && !binned[2]) return best;
    Box binBox[3][BINS];
    std::uint32_t binCount[3][BINS] = {};
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            if (!binned[k]) continue;
            const int b = binOf(items[i].centre[k], centres.lo[k], scale[k]);
            ++binCount[k][b];
            binBox[k][b].grow(items[i].box);
        }
    for (int k = 0; k < 3; ++k) {
        if (!binned[k]) continue;
        // Sweep from the right, then from the left, to cost every cut.
        float rightArea[BINS];
        std::uint32_t rightCount[BINS];
        Box right;
        std::uint32_t inRight = 0;
        for (int b = BINS - 1; b > 0; --b) {
            right.grow(binBox[k][b]);
            inRight += binCount[k][b];
            rightArea[b] = right.halfArea();
            rightCount[b] = inRight;
        }
        Box left;
        std::uint32_t inLeft = 0;
        for (int b = 1; b < BINS; ++b) {
            left.grow(binBox[k][b - 1]);
            inLeft += binCount[k][b - 1];
            if (inLeft == 0 || rightCount[b] == 0) continue;
            const float cost = left.halfArea() * inLeft + rightArea[b] * rightCount[b];
            if (cost < best.cost) {
                best.cost = cost;
                best.axis = k;
                best.bin = b;
                best.lo = centres.lo[k];
                best.scale = scale[k];
            }
        }
    }
    return best;
}

// Puts the items of the first side of `split` before the others; returns where the second starts.
inline std::size_t partition(Item* items, std::size_t count, const Split& split)
{
    Item* second = std::partition(items, items + count, [&](const Item& item) {
        return binOf(item.centre[split.axis], split.lo, split.scale) < split.bin;
    });
    return static_cast<std::size_t>(second - items);
}

}  // namespace binnedsplit
