#include "engine/passgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// A box that would cover more cells than this along one axis is kept aside.
const int MOST_CELLS_PER_AXIS = 4;
// Cell coordinates stay well inside the 21 bits per axis of a key.
const float FARTHEST_CELL = 1e6f;

// floor(v) for v within ±FARTHEST_CELL (std::floor is a library call on the baseline x86-64).
int floorWithin(float v)
{
    const int t = static_cast<int>(v);  // towards zero
    return t - (v < static_cast<float>(t) ? 1 : 0);
}

}  // namespace

std::uint64_t PassGrid::key(int x, int y, int z)
{
    const std::uint64_t mask = (1u << 21) - 1;
    return (static_cast<std::uint64_t>(x) & mask) | ((static_cast<std::uint64_t>(y) & mask) << 21) |
           ((static_cast<std::uint64_t>(z) & mask) << 42);
}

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

void PassGrid::insert(int index, const Range& r)
{
    if (r.aside) {
        aside.push_back(index);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) cells[key(x, y, z)].push_back(index);
}

void PassGrid::remove(int index, const Range& r)
{
    auto drop = [index](std::vector<int>& list) {
        list.erase(std::find(list.begin(), list.end(), index));
    };
    if (r.aside) {
        drop(aside);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) drop(cells[key(x, y, z)]);
}

void PassGrid::rebuild(const std::vector<const float*>& boxes)
{
    // Cells about as large as a typical box, so that most boxes cover one to eight cells; the
    // size is rounded up to a power of two, so that it stays the same from step to step while
    // the boxes turn, and the cells keep their lists (and their memory) between rebuilds.
    std::vector<float>& sizes = sizesScratch;
    sizes.clear();
    for (const float* box : boxes)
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
    const float size = std::ldexp(1.0f, exponent);
    const bool wasUsingCells = useCells;
    useCells = static_cast<int>(boxes.size()) > listUpTo;
    // Lists of cells that no box has covered for a while are dropped, not kept for ever.
    if (!useCells || !wasUsingCells || size != cell || cells.size() > 8 * boxes.size() + 64)
        cells.clear();
    else
        for (auto& entry : cells) entry.second.clear();
    cell = size;
    perCell = 1 / size;
    aside.clear();
    ranges.assign(boxes.size(), Range());
    seen.assign(boxes.size(), 0);
    stamp = 0;
    for (int k = 0; k < static_cast<int>(boxes.size()); ++k) {
        ranges[k] = rangeOf(boxes[k]);
        if (useCells) insert(k, ranges[k]);
    }
}

void PassGrid::update(int index, const float* box)
{
    const Range r = rangeOf(box);
    const Range& old = ranges[index];
    if (r.aside == old.aside && std::equal(r.lo, r.lo + 3, old.lo) && std::equal(r.hi, r.hi + 3, old.hi))
        return;
    if (useCells) {
        remove(index, old);
        insert(index, r);
    }
    ranges[index] = r;
}

void PassGrid::query(const float box[6], std::vector<int>& out)
{
    if (!useCells) {
        // Each entry once, in index order: an entry kept aside, or one whose cells meet the
        // query's (all of them for a query box the cells cannot hold).
        const Range r = rangeOf(box);
        for (int k = 0; k < static_cast<int>(ranges.size()); ++k)
            if (r.aside || ranges[k].aside || rangesMeet(ranges[k], r)) out.push_back(k);
        return;
    }
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    auto take = [&](int index) {
        if (seen[index] != stamp) {
            seen[index] = stamp;
            out.push_back(index);
        }
    };
    for (int index : aside) take(index);
    const Range r = rangeOf(box);
    if (r.aside) {
        // A query box the cells cannot hold meets whatever is in them.
        for (int k = 0; k < static_cast<int>(ranges.size()); ++k) take(k);
        return;
    }
    for (int x = r.lo[0]; x <= r.hi[0]; ++x)
        for (int y = r.lo[1]; y <= r.hi[1]; ++y)
            for (int z = r.lo[2]; z <= r.hi[2]; ++z) {
                auto it = cells.find(key(x, y, z));
                if (it != cells.end())
                    for (int index : it->second) take(index);
            }
}
