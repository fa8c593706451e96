#include "tools/inertial/raytree.h"

#include "engine/binnedsplit.h"
#include "tools/inertial/hugepages.h"

#include <algorithm>
#include <limits>

namespace inertial {

namespace {

// Leaves of up to 8 triangles, two groups of four for the packed ray test: a
// node takes 128 bytes, and leaves of 4 would take twice the nodes (20 bytes a
// triangle, where these take 11) for a sampling walk no faster.
constexpr std::uint32_t kMaxLeafSize = 8;
constexpr std::uint32_t kMaxLeafAnyway = 16;  // largest leaf the cost model may choose
constexpr int kMaxSahDepth = kMaxRayTreeDepth - 32;
// Largest range whose cut is sought by the surface-area cost along all three
// axes, over the boxes of its triangles. A larger one is cut across the middle
// of the widest spread of its centres, from the centres alone: it reads 16
// bytes a triangle where the boxes would take 48.
constexpr std::uint32_t kAllAxesUpTo = 64;

using Bounds = binnedsplit::Box;
using binnedsplit::Item;

// Triangles at positions [begin, end) of the build's order, and how they are
// cut: a leaf, or two halves at mid. box: exact for a range of at most
// kAllAxesUpTo triangles; for a larger one the box of the centres, which only
// chooses which range to cut next.
struct Range {
    std::uint32_t begin = 0, end = 0;
    int depth = 0;  // binary cuts above it
    bool leaf = false;
    std::uint32_t mid = 0;
    Bounds box;

    std::uint32_t count() const { return end - begin; }
};

WideNode emptyNode()
{
    WideNode node;
    for (int i = 0; i < 4; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            node.lo[axis][i] = std::numeric_limits<float>::infinity();
            node.hi[axis][i] = -std::numeric_limits<float>::infinity();
        }
        node.child[i] = 0;
        node.count[i] = 0;
    }
    return node;
}

int widestAxis(const Bounds& box)
{
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[k] - box.lo[k] > box.hi[axis] - box.lo[axis]) axis = k;
    return axis;
}

class Builder {
public:
    Builder(const float* points, const std::uint32_t* triangles, std::vector<WideNode>& nodes)
        : points_(points), triangles_(triangles), nodes_(nodes)
    {
    }

    std::vector<std::uint32_t> run(std::vector<std::uint32_t> order);

private:
    void cornersOf(std::uint32_t triangle, float v[9]) const
    {
        for (int k = 0; k < 3; ++k) {
            const float* p = points_ + 3 * std::size_t(triangles_[3 * std::size_t(triangle) + k]);
            std::copy(p, p + 3, v + 3 * k);
        }
    }
    static void centreOf(const float v[9], float centre[3])
    {
        for (int k = 0; k < 3; ++k) centre[k] = (v[k] + v[3 + k] + v[6 + k]) / 3.0f;
    }

    const float* centre(std::uint32_t at) const { return &centres_[3 * std::size_t(at)]; }
    void swapAt(std::uint32_t i, std::uint32_t j)
    {
        std::swap_ranges(&centres_[3 * std::size_t(i)], &centres_[3 * std::size_t(i) + 3],
                         &centres_[3 * std::size_t(j)]);
        std::swap(order_[i], order_[j]);
    }
    std::uint32_t partitionBelow(std::uint32_t first, std::uint32_t last, int axis, float middle);
    void selectMedian(std::uint32_t first, std::uint32_t mid, std::uint32_t last, int axis);

    Range decide(std::uint32_t begin, std::uint32_t end, int depth);
    void decideSmall(Range& range);
    void decideLarge(Range& range);
    std::uint32_t makeNode(const Range& range, Bounds& box);

    const float* points_;
    const std::uint32_t* triangles_;
    // The triangles in the build's order: their numbers, and their centres (3 floats each),
    // moved together. Two arrays rather than one of records, so that the centres can go
    // when the tree is built while the numbers stay, as its order.
    std::vector<std::uint32_t> order_;
    std::vector<float> centres_;
    std::vector<WideNode>& nodes_;  // not owned: the model's
};

std::vector<std::uint32_t> Builder::run(std::vector<std::uint32_t> order)
{
    nodes_.clear();
    order_ = std::move(order);
    const auto count = static_cast<std::uint32_t>(order_.size());
    if (count == 0) return {};
    reserveHuge(centres_, 3 * std::size_t(count));
    centres_.resize(3 * std::size_t(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        float v[9];
        cornersOf(order_[i], v);
        centreOf(v, &centres_[3 * std::size_t(i)]);
    }
    // Room for the nodes a mesh takes, about one for twelve triangles, so that the array is
    // not moved (and held twice) as it grows.
    reserveHuge(nodes_, count / 6 + 1);
    Bounds box;
    makeNode(decide(0, count, 0), box);

    std::vector<float>().swap(centres_);
    return std::move(order_);
}

// Puts the triangles of [first, last) whose centre lies below middle on the axis before the
// others; returns where the others start.
std::uint32_t Builder::partitionBelow(std::uint32_t first, std::uint32_t last, int axis,
                                      float middle)
{
    while (true) {
        while (first < last && centre(first)[axis] < middle) ++first;
        while (first < last && !(centre(last - 1)[axis] < middle)) --last;
        if (first >= last) return first;
        swapAt(first++, --last);
    }
}

// Orders [first, last) as std::nth_element would by the centres on the axis: the triangle at
// mid is the one sorting would put there, none before it above it, none after it below it.
void Builder::selectMedian(std::uint32_t first, std::uint32_t mid, std::uint32_t last, int axis)
{
    while (last - first > 1) {
        float a = centre(first)[axis], b = centre(mid)[axis], c = centre(last - 1)[axis];
        if (a > b) std::swap(a, b);
        const float pivot = std::max(a, std::min(b, c));  // the median of the three
        // Three parts: below the pivot, equal to it (never empty), above it.
        std::uint32_t below = first, at = first, above = last;
        while (at < above) {
            const float x = centre(at)[axis];
            if (x < pivot) swapAt(below++, at++);
            else if (x > pivot) swapAt(at, --above);
            else ++at;
        }
        if (mid < below) last = below;
        else if (mid >= above) first = above;
        else return;
    }
}

Range Builder::decide(std::uint32_t begin, std::uint32_t end, int depth)
{
    Range range;
    range.begin = begin;
    range.end = end;
    range.depth = depth;
    if (range.count() <= kAllAxesUpTo) decideSmall(range);
    else decideLarge(range);
    return range;
}

// A small range, by the boxes of its triangles: a leaf when it has at most
// kMaxLeafSize triangles or when testing them all costs no more than the
// cheapest cut (traversal step and triangle test counted alike, up to
// kMaxLeafAnyway triangles); else the cheapest cut, or past kMaxSahDepth (or
// where no plane parts the centres) the median along the widest spread of the
// centres, which bounds the depth.
void Builder::decideSmall(Range& range)
{
    const std::uint32_t count = range.count();
    Item items[kAllAxesUpTo];
    Bounds centres;
    for (std::uint32_t i = 0; i < count; ++i) {
        float v[9];
        Item& item = items[i];
        item.index = order_[range.begin + i];
        cornersOf(item.index, v);
        item.box.grow(v);
        item.box.grow(v + 3);
        item.box.grow(v + 6);
        centreOf(v, item.centre);
        range.box.grow(item.box);
        centres.grow(item.centre);
    }
    range.leaf = count <= kMaxLeafSize;
    if (range.leaf) return;

    const int axis = widestAxis(centres);
    const bool usable = range.depth < kMaxSahDepth;
    const bool axes[3] = {usable, usable, usable};
    const binnedsplit::Split split = binnedsplit::findSplit(items, count, centres, axes);
    std::size_t mid = 0;  // no plane chosen yet
    if (split.axis >= 0) {
        const float leafCost = range.box.halfArea() * count;
        range.leaf = count <= kMaxLeafAnyway && split.cost + range.box.halfArea() >= leafCost;
        if (range.leaf) return;
        mid = binnedsplit::partition(items, count, split);
    }
    if (mid == 0 || mid == count) {
        mid = count / 2;
        std::nth_element(items, items + mid, items + count, [&](const Item& p, const Item& q) {
            return p.centre[axis] < q.centre[axis];
        });
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::copy(items[i].centre, items[i].centre + 3, &centres_[3 * std::size_t(range.begin + i)]);
        order_[range.begin + i] = items[i].index;
    }
    range.mid = range.begin + static_cast<std::uint32_t>(mid);
}

// A large range, by the centres of its triangles: cut across the middle of
// their widest spread, or at their median there where that leaves one side
// empty or past kMaxSahDepth.
void Builder::decideLarge(Range& range)
{
    for (std::uint32_t at = range.begin; at < range.end; ++at) range.box.grow(centre(at));
    const int axis = widestAxis(range.box);
    range.mid = range.begin;
    if (range.depth < kMaxSahDepth) {
        const float middle = (range.box.lo[axis] + range.box.hi[axis]) / 2;
        range.mid = partitionBelow(range.begin, range.end, axis, middle);
    }
    if (range.mid == range.begin || range.mid == range.end) {
        range.mid = range.begin + range.count() / 2;
        selectMedian(range.begin, range.mid, range.end, axis);
    }
}

// Makes a node of the range (already decided) and the nodes below it, depth
// first: its children are the range's two halves, where the widest half that
// is no leaf is replaced by its own two while there is room. box receives the
// exact box of the range's triangles. Returns the index of the node.
std::uint32_t Builder::makeNode(const Range& range, Bounds& box)
{
    Range kids[4];
    int count = 0;
    if (range.leaf) {
        kids[count++] = range;  // a root that is a leaf
    } else {
        kids[count++] = decide(range.begin, range.mid, range.depth + 1);
        kids[count++] = decide(range.mid, range.end, range.depth + 1);
    }
    while (count < 4) {
        int widest = -1;
        float widestArea = -1.0f;
        for (int i = 0; i < count; ++i) {
            if (kids[i].leaf || !(kids[i].box.halfArea() > widestArea)) continue;
            widestArea = kids[i].box.halfArea();
            widest = i;
        }
        if (widest < 0) break;
        const Range cut = kids[widest];
        kids[widest] = decide(cut.begin, cut.mid, cut.depth + 1);
        kids[count++] = decide(cut.mid, cut.end, cut.depth + 1);
    }

    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(emptyNode());
    for (int i = 0; i < count; ++i) {
        Bounds kidBox = kids[i].box;  // exact for a leaf, which is always small
        const std::uint32_t child = kids[i].leaf ? kids[i].begin : makeNode(kids[i], kidBox);
        WideNode& node = nodes_[index];  // makeNode may have moved the array
        for (int axis = 0; axis < 3; ++axis) {
            node.lo[axis][i] = kidBox.lo[axis];
            node.hi[axis][i] = kidBox.hi[axis];
        }
        node.child[i] = child;
        node.count[i] = kids[i].leaf ? kids[i].count() : 0;
        box.grow(kidBox);
    }
    return index;
}

// The numbers of the triangles, each once: a triangle naming the same points in the same order
// as an earlier one is left out. A table of the first of each, open addressing.
std::vector<std::uint32_t> distinctTriangles(const std::uint32_t* triangles, std::uint32_t count)
{
    constexpr std::uint32_t kEmpty = 0xffffffffu;
    std::size_t size = 64;
    while (size < 2 * std::size_t(count)) size *= 2;
    const std::size_t mask = size - 1;
    std::vector<std::uint32_t> slots = hugeVector<std::uint32_t>(size, kEmpty);
    std::vector<std::uint32_t> kept;
    reserveHuge(kept, count);
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::uint32_t* p = triangles + 3 * std::size_t(t);
        std::uint64_t h = p[0] * 0x9e3779b97f4a7c15ull;
        h ^= (h >> 29) + p[1] * 0xbf58476d1ce4e5b9ull;
        h ^= (h >> 31) + p[2] * 0x94d049bb133111ebull;
        for (std::size_t slot = (h ^ (h >> 32)) & mask;; slot = (slot + 1) & mask) {
            if (slots[slot] == kEmpty) {
                slots[slot] = t;
                kept.push_back(t);
                break;
            }
            const std::uint32_t* q = triangles + 3 * std::size_t(slots[slot]);
            if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) break;  // a repeat
        }
    }
    return kept;
}

}  // namespace

std::vector<std::uint32_t> buildRayTree(const float* points, const std::uint32_t* triangles,
                                        std::uint32_t count, std::vector<WideNode>& nodes)
{
    return Builder(points, triangles, nodes).run(distinctTriangles(triangles, count));
}

}  // namespace inertial
