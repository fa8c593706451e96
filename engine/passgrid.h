#pragma once

// A uniform grid over world-frame boxes, by list index, so that a pair pass finds the few
// partners whose bounding volumes can overlap one object's without looking at every other object.
// Boxes that are not finite, or too large for the grid, are kept aside and found by every query.
//
// A query finds the entries whose box shares a point with the query box (touching counts), and
// every entry kept aside. With few entries that is a scan of the boxes; above `listUpTo` entries
// each entry is listed in the cells its box covers. The cells are the buckets of one flat table
// that wraps around in every direction (cells far apart may share a bucket, which only costs a
// box comparison), with one flat pool of list nodes: no hashing, and no allocation once the
// table has grown to the scene. Both ways find the same entries.

#include <cstddef>
#include <cstdint>
#include <vector>

class PassGrid
{
public:
    // Up to this many entries, queries scan the entries' boxes instead of the cells.
    static constexpr int LIST_UP_TO = 64;
    explicit PassGrid(int listUpTo = LIST_UP_TO) : listUpTo(listUpTo) {}

    // Forgets everything and takes `boxes` (minimum x, y, z, then maximum x, y, z per entry;
    // null for an entry that every query must find).
    void rebuild(const std::vector<const float*>& boxes);
    // Entry `index` now has `box` (or null).
    void update(int index, const float* box);
    // Appends every entry whose box shares a point with `box`, and every entry kept aside,
    // once each, in no particular order.
    void query(const float box[6], std::vector<int>& out);

private:
    struct Range
    {
        bool aside = true;  // found by every query instead of through the cells
        int lo[3] = {0, 0, 0};
        int hi[3] = {0, 0, 0};
    };
    Range rangeOf(const float* box) const;
    // The bucket of cell (x, y, z).
    int bucketOf(int x, int y, int z) const
    {
        return (x & mask) | ((y & mask) << bits) | ((z & mask) << (2 * bits));
    }
    void insert(int index, const Range& r);
    // Lists the first `count` entries, their ranges taken, in emptied buckets.
    void listByBucket(int count);
    void remove(int index, const Range& r);
    bool boxMeets(int index, const float box[6]) const
    {
        const float* b = &boxes[6 * static_cast<std::size_t>(index)];
        return !(b[3] < box[0] || b[4] < box[1] || b[5] < box[2] || box[3] < b[0] || box[4] < b[1] ||
                 box[5] < b[2]);
    }
    void setBox(int index, const float* box);

    int listUpTo;
    bool useCells = false;  // the cell lists below are kept (more than listUpTo entries)
    float cell = 1;     // edge of a cell, a power of two
    float perCell = 1;  // 1 / cell
    int bits = 2;       // the table has 2^bits buckets along each axis
    int mask = 3;
    struct Node
    {
        int entry;
        int next;  // the next node of the bucket, -1 at its end
    };
    std::vector<int> head;    // by bucket: its first node, -1 when empty
    std::vector<Node> nodes;  // every list's nodes
    int freeNode = -1;        // nodes taken out of their lists, linked through `next`
    std::vector<float> boxes;   // by entry: its box, six floats
    std::vector<Range> ranges;  // by entry
    std::vector<int> aside;
    std::vector<std::uint32_t> seen;  // query stamps, by entry
    std::uint32_t stamp = 0;
    std::vector<float> sizesScratch;  // rebuild's box sizes, kept for their memory
};
