#pragma once

// A uniform grid over world-frame boxes, by list index, so that a pair pass finds the few
// partners whose bounding volumes can overlap one object's without looking at every other object.
// Boxes that are not finite, or too large for the grid, are kept aside and found by every query.

#include <cstdint>
#include <unordered_map>
#include <vector>

class PassGrid
{
public:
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
    Range rangeOf(const float* box) const;
    void insert(int index, const Range& r);
    void remove(int index, const Range& r);
    static std::uint64_t key(int x, int y, int z);

    float cell = 1;
    std::unordered_map<std::uint64_t, std::vector<int>> cells;
    std::vector<Range> ranges;  // by entry
    std::vector<int> aside;
    std::vector<std::uint32_t> seen;  // query stamps, by entry
    std::uint32_t stamp = 0;
    std::vector<float> sizesScratch;  // rebuild's box sizes, kept for their memory
};
