#pragma once

// A uniform grid over world-frame boxes, by list index, so that a pair pass finds the few
// partners whose bounding volumes can overlap one object's without looking at every other object.
// Boxes that are not finite, or too large for the grid, are kept aside and found by every query.
//
// A query finds the entries whose range of cells meets the query box's range. With few entries
// that is a scan of the ranges, cheaper than keeping lists of entries per cell in a hash map;
// the cell lists are kept only above `listUpTo` entries. Both find the same entries.

#include <cstdint>
#include <unordered_map>
#include <vector>

class PassGrid
{
public:
    // Up to this many entries, queries scan the entries' ranges instead of the cells.
    static const int LIST_UP_TO = 64;
    explicit PassGrid(int listUpTo = LIST_UP_TO) : listUpTo(listUpTo) {}

    // Forgets everything and takes `boxes` (minimum x, y, z, then maximum x, y, z per entry;
    // null for an entry that every query must find).
    void rebuild(const std::vector<const float*>& boxes);
    // Entry `index` now has `box` (or null).
    void update(int index, const float* box);
    // Appends every entry whose box may share a point with `box`, once, in no particular order.
    void query(const float box[6], std::vector<int>& out);

private:
    struct Range
    {
        bool aside = true;  // found by every query instead of through the cells
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
    };
    static bool rangesMeet(const Range& a, const Range& b)
    {
        for (int axis = 0; axis < 3; ++axis)
            if (a.hi[axis] < b.lo[axis] || b.hi[axis] < a.lo[axis]) return false;
        return true;
    }
    Range rangeOf(const float* box) const;
    void insert(int index, const Range& r);
    void remove(int index, const Range& r);
    static std::uint64_t key(int x, int y, int z);

    int listUpTo;
    bool useCells = false;  // the cell lists below are kept (more than listUpTo entries)
    float cell = 1;     // edge of a cell, a power of two
    float perCell = 1;  // 1 / cell
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<Range> ranges;  // by entry
    std::vector<int> aside;
    std::vector<std::uint32_t> seen;  // query stamps, by entry
    std::uint32_t stamp = 0;
    std::vector<float> sizesScratch;  // rebuild's box sizes, kept for their memory
};
