#include "engine/passgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A box that would cover more cells than this along one axis is kept aside.
const int MOST_CELLS_PER_AXIS = 4;
// Cell coordinates stay well inside an int.
const float FARTHEST_CELL = 1e6f;
// Buckets along each axis: at least one entry's cells never share one, at most 2^18 buckets.
const int FEWEST_BITS = 2;
const int MOST_BITS = 6;

// floor(v) for v within ±FARTHEST_CELL (std::floor is a library call on the baseline x86-64).
int floorWithin(float v)
{
    const int t = static_cast<int>(v);  // towards zero
    return t - (v < static_cast<float>(t) ? 1 : 0);
}

}  // namespace

PassGrid::Range PassGrid::rangeOf(const float* box) const
{
    Range r;
    if (!box) return r;
    for (int axis = 0; axis < 3; ++axis) {
        // The cell is a power of two: times its inverse is exactly divided by it.
        const float lo = box[axis] * perCell, hi = box[3 + axis] * perCell;
        // Not finite, far out, or large: aside (the comparisons are false for NaN).
        if (!(lo >= -FARTHEST_CELL && hi <= FARTHEST_CELL && lo <= hi)) return r;
        r.lo[axis] = floorWithin(lo);
        r.hi[axis] = floorWithin(hi);
        if (r.hi[axis] - r.lo[axis] >= MOST_CELLS_PER_AXIS) return r;
    }
    r.aside = false;
    return r;
}

void PassGrid::setBox(int index, const float* box)
{
    float* b = &boxes[6 * static_cast<std::size_t>(index)];
    if (box)
        std::copy(box, box + 6, b);
    else
        std::fill(b, b + 6, 0.0f);
}

void PassGrid::insert(int index, const Range& r)
{
    if (r.aside) {
        aside.push_back(index);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
                int node = freeNode;
                if (node >= 0) {
                    freeNode = nodes[node].next;
                } else {
                    node = static_cast<int>(nodes.size());
                    nodes.push_back(Node());
                }
                int& first = head[bucketOf(x, y, z)];
                nodes[node] = {index, first};
                first = node;
            }
}

void PassGrid::remove(int index, const Range& r)
{
    if (r.aside) {
        aside.erase(std::find(aside.begin(), aside.end(), index));
        return;
    }
    // An entry's cells are fewer than the buckets along an axis: each is in its own bucket.
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
                int* link = &head[bucketOf(x, y, z)];
                while (nodes[*link].entry != index) link = &nodes[*link].next;
                const int node = *link;
                *link = nodes[node].next;
                nodes[node].next = freeNode;
                freeNode = node;
            }
}

void PassGrid::rebuild(const std::vector<const float*>& entries)
{
    // Cells about as large as a typical box, so that most boxes cover one to eight cells; the
    // size is rounded up to a power of two, so that it stays the same from step to step while
    // the boxes turn.
    std::vector<float>& sizes = sizesScratch;
    sizes.clear();
    for (const float* box : entries)
        if (box) {
            const float size = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
            if (std::isfinite(size) && size > 0) sizes.push_back(size);
        }
    float typical = 1;
    if (!sizes.empty()) {
        std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
        typical = sizes[sizes.size() / 2];
    }
    int exponent = 0;
    std::frexp(typical, &exponent);
    const int count = static_cast<int>(entries.size());
    cell = std::ldexp(1.0f, exponent);
    perCell = 1 / cell;
    useCells = count > listUpTo;
    // About four buckets to an entry.
    bits = FEWEST_BITS;
    while (bits < MOST_BITS && (1 << (3 * bits)) < 4 * count) ++bits;
    mask = (1 << bits) - 1;
    head.assign(useCells ? std::size_t(1) << (3 * bits) : 0, -1);
    nodes.clear();
    freeNode = -1;
    aside.clear();
    boxes.resize(6 * entries.size());
    ranges.resize(entries.size());
    seen.assign(entries.size(), 0);
    stamp = 0;
    for (int k = 0; k < count; ++k) {
        setBox(k, entries[k]);
        ranges[k] = rangeOf(entries[k]);
        if (useCells && ranges[k].aside) aside.push_back(k);
    }
    if (useCells) listByBucket(count);
}

void PassGrid::listByBucket(int count)
{
    // Each bucket's nodes side by side, so that a query walks memory it reads at once instead
    // of one cache miss per node (inserting entry by entry scatters a bucket's nodes over the
    // pool). `head` counts a bucket's nodes first, then holds where its run ends.
    std::fill(head.begin(), head.end(), 0);
    auto eachCell = [&](int k, auto&& visit) {
        const Range& r = ranges[k];
        if (r.aside) return;
        for (int x = r.lo[0]; x <= r.hi[0]; ++x)
            for (int y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int z = r.lo[2]; z <= r.hi[2]; ++z) visit(bucketOf(x, y, z));
    };
    for (int k = 0; k < count; ++k) eachCell(k, [&](int bucket) { ++head[bucket]; });
    int total = 0;
    for (int& h : head) {
        total += h;
        h = total;
    }
    nodes.resize(static_cast<std::size_t>(total));
    // Filled from the back of each run, so that every run is in entry order.
    for (int k = count - 1; k >= 0; --k)
        eachCell(k, [&](int bucket) { nodes[static_cast<std::size_t>(--head[bucket])].entry = k; });
    // `head` now holds where each run starts; a run ends where the next one starts.
    for (std::size_t b = 0; b < head.size(); ++b) {
        const int start = head[b], end = b + 1 < head.size() ? head[b + 1] : total;
        for (int node = start; node < end; ++node)
            nodes[static_cast<std::size_t>(node)].next = node + 1 < end ? node + 1 : -1;
        if (start == end) head[b] = -1;
    }
}

void PassGrid::update(int index, const float* box)
{
    const Range r = rangeOf(box);
    setBox(index, box);
    Range& old = ranges[index];
    if (r.aside == old.aside && std::equal(r.lo, r.lo + 3, old.lo) && std::equal(r.hi, r.hi + 3, old.hi))
        return;
    if (useCells) {
        remove(index, old);
        insert(index, r);
    }
    old = r;
}

void PassGrid::query(const float box[6], std::vector<int>& out)
{
    const Range r = rangeOf(box);
    if (!useCells || r.aside) {
        // Each entry once, in index order: an entry kept aside, or one whose box meets the
        // query's (all of them for a query box the cells cannot hold).
        for (int k = 0; k < static_cast<int>(ranges.size()); ++k)
            if (r.aside || ranges[k].aside || boxMeets(k, box)) out.push_back(k);
        return;
    }
    out.insert(out.end(), aside.begin(), aside.end());
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z)
                for (int node = head[bucketOf(x, y, z)]; node >= 0; node = nodes[node].next) {
                    // The box first: most entries of a bucket miss the query's, and then
                    // need no stamp.
                    const int index = nodes[node].entry;
                    if (!boxMeets(index, box) || seen[index] == stamp) continue;
                    seen[index] = stamp;
                    out.push_back(index);
                }
}
