#include "engine/meshtree.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A leaf holds at most this many triangles: few enough that a leaf pair costs little more than
// one more level of boxes would.
const std::uint32_t LEAF_SIZE = 4;

struct Centroids
{
    std::vector<float> c;  // three per triangle
    float at(std::uint32_t t, int axis) const { return c[3 * t + axis]; }
};

void fitBox(MeshTreeNode& node, const std::vector<SbVec3f>& corners,
            const std::vector<std::uint32_t>& order, std::uint32_t begin, std::uint32_t end)
{
    for (int axis = 0; axis < 3; ++axis) {
        node.lo[axis] = FLT_MAX;
        node.hi[axis] = -FLT_MAX;
    }
    for (std::uint32_t k = begin; k < end; ++k)
        for (int v = 0; v < 3; ++v) {
            const SbVec3f& p = corners[3 * order[k] + v];
            for (int axis = 0; axis < 3; ++axis) {
                node.lo[axis] = std::min(node.lo[axis], p[axis]);
                node.hi[axis] = std::max(node.hi[axis], p[axis]);
            }
        }
}

// Splits the triangles of a node at the median of their centres along the axis where the
// centres spread most. Returns that axis.
int splitAxis(const Centroids& centres, const std::vector<std::uint32_t>& order,
              std::uint32_t begin, std::uint32_t end)
{
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (std::uint32_t k = begin; k < end; ++k)
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], centres.at(order[k], axis));
            hi[axis] = std::max(hi[axis], centres.at(order[k], axis));
        }
    int best = 0;
    for (int axis = 1; axis < 3; ++axis)
        if (hi[axis] - lo[axis] > hi[best] - lo[best]) best = axis;
    return best;
}

bool hasArea(const SbVec3f& a, const SbVec3f& b, const SbVec3f& c)
{
    return (b - a).cross(c - a).sqrLength() > 0;
}

}  // namespace

MeshTree buildMeshTree(const std::vector<SbVec3f>& corners)
{
    MeshTree tree;
    const std::uint32_t triangles = static_cast<std::uint32_t>(corners.size() / 3);
    Centroids centres;
    centres.c.resize(3 * static_cast<std::size_t>(triangles));
    for (std::uint32_t t = 0; t < triangles; ++t) {
        const SbVec3f& a = corners[3 * t];
        const SbVec3f& b = corners[3 * t + 1];
        const SbVec3f& c = corners[3 * t + 2];
        if (!hasArea(a, b, c)) continue;
        tree.order.push_back(t);
        for (int axis = 0; axis < 3; ++axis) centres.c[3 * t + axis] = (a[axis] + b[axis] + c[axis]) / 3;
    }
    tree.order.shrink_to_fit();
    if (tree.order.empty()) return tree;

    // Top down: each node is fitted around its triangles and, while it holds more than a leaf's
    // worth, split in two at the median; the two children are stored side by side.
    const std::uint32_t used = static_cast<std::uint32_t>(tree.order.size());
    tree.nodes.reserve(2 * (used / LEAF_SIZE + 1));
    tree.nodes.push_back(MeshTreeNode{});
    struct Task
    {
        std::uint32_t node, begin, end;
    };
    std::vector<Task> tasks{{0, 0, used}};
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        fitBox(tree.nodes[task.node], corners, tree.order, task.begin, task.end);
        const std::uint32_t count = task.end - task.begin;
        if (count <= LEAF_SIZE) {
            tree.nodes[task.node].first = task.begin;
            tree.nodes[task.node].count = count;
            continue;
        }
        const int axis = splitAxis(centres, tree.order, task.begin, task.end);
        const std::uint32_t mid = task.begin + count / 2;
        std::nth_element(tree.order.begin() + task.begin, tree.order.begin() + mid,
                         tree.order.begin() + task.end, [&](std::uint32_t x, std::uint32_t y) {
                             return centres.at(x, axis) < centres.at(y, axis);
                         });
        const std::uint32_t children = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes[task.node].first = children;
        tree.nodes[task.node].count = 0;
        tree.nodes.push_back(MeshTreeNode{});
        tree.nodes.push_back(MeshTreeNode{});
        tasks.push_back({children, task.begin, mid});
        tasks.push_back({children + 1, mid, task.end});
    }
    tree.nodes.shrink_to_fit();
    return tree;
}

namespace {

// An affine map between the two mesh frames in column form: q = m · p + t.
struct Affine
{
    float m[3][3];
    float t[3];
    float a[3][3];  // |m|, for box extents
};

// The map from mesh frame `from` into mesh frame `to`, both given by their placements in the
// world (row-vector matrices). Computed in double: p · from · to⁻¹.
Affine between(const SbMatrix& from, const SbMatrix& to)
{
    double f[4][4], inv[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f[r][c] = from[r][c];
    // Inverse of `to`: its upper 3 × 3 block inverted, and the translation carried back.
    double g[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) g[r][c] = to[r][c];
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    inv[0][0] = (g[1][1] * g[2][2] - g[1][2] * g[2][1]) / det;
    inv[0][1] = (g[0][2] * g[2][1] - g[0][1] * g[2][2]) / det;
    inv[0][2] = (g[0][1] * g[1][2] - g[0][2] * g[1][1]) / det;
    inv[1][0] = (g[1][2] * g[2][0] - g[1][0] * g[2][2]) / det;
    inv[1][1] = (g[0][0] * g[2][2] - g[0][2] * g[2][0]) / det;
    inv[1][2] = (g[0][2] * g[1][0] - g[0][0] * g[1][2]) / det;
    inv[2][0] = (g[1][0] * g[2][1] - g[1][1] * g[2][0]) / det;
    inv[2][1] = (g[0][1] * g[2][0] - g[0][0] * g[2][1]) / det;
    inv[2][2] = (g[0][0] * g[1][1] - g[0][1] * g[1][0]) / det;
    for (int c = 0; c < 3; ++c)
        inv[3][c] = -(g[3][0] * inv[0][c] + g[3][1] * inv[1][c] + g[3][2] * inv[2][c]);
    Affine x{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row-vector product p · f · inv: the coefficient of p[c] in component r.
            const double v = f[c][0] * inv[0][r] + f[c][1] * inv[1][r] + f[c][2] * inv[2][r];
            x.m[r][c] = static_cast<float>(v);
            x.a[r][c] = std::fabs(x.m[r][c]);
        }
        x.t[r] = static_cast<float>(f[3][0] * inv[0][r] + f[3][1] * inv[1][r] +
                                    f[3][2] * inv[2][r] + inv[3][r]);
    }
    return x;
}

// Whether box `other`, carried into this frame by `map`, stays clear of `box` along one of this
// frame's axes. The margin covers the rounding of the world-frame corners that the triangle test
// sees, relative to the size and distance of the boxes.
bool separatedAlongOwnAxes(const MeshTreeNode& box, const MeshTreeNode& other, const Affine& map)
{
    float c[3], h[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (other.lo[i] + other.hi[i]) * 0.5f;
        h[i] = (other.hi[i] - other.lo[i]) * 0.5f;
    }
    for (int r = 0; r < 3; ++r) {
        const float centre = map.m[r][0] * c[0] + map.m[r][1] * c[1] + map.m[r][2] * c[2] + map.t[r];
        const float half = map.a[r][0] * h[0] + map.a[r][1] * h[1] + map.a[r][2] * h[2];
        const float ownCentre = (box.lo[r] + box.hi[r]) * 0.5f;
        const float ownHalf = (box.hi[r] - box.lo[r]) * 0.5f;
        const float reach = ownHalf + half;
        const float margin = 1e-5f * (reach + std::fabs(centre) + std::fabs(ownCentre)) + 1e-30f;
        if (std::fabs(centre - ownCentre) > reach + margin) return true;
    }
    return false;
}

float largestHalf(const MeshTreeNode& n)
{
    return std::max({n.hi[0] - n.lo[0], n.hi[1] - n.lo[1], n.hi[2] - n.lo[2]});
}

// How much a placement stretches lengths at most (the largest row length of its 3 × 3 block).
float stretch(const SbMatrix& m)
{
    float s = 0;
    for (int r = 0; r < 3; ++r)
        s = std::max(s, std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]));
    return s;
}

}  // namespace

void walkMeshTrees(const MeshTree& a, const SbMatrix& placeA, const MeshTree& b,
                   const SbMatrix& placeB,
                   const std::function<bool(std::uint32_t, std::uint32_t)>& report)
{
    if (a.empty() || b.empty()) return;
    const Affine bIntoA = between(placeB, placeA);
    const Affine aIntoB = between(placeA, placeB);
    const float stretchA = stretch(placeA), stretchB = stretch(placeB);

    // Depth first over pairs of nodes: a pair whose boxes are apart along any axis of either
    // frame is dropped; otherwise the larger of the two (in world units) is opened.
    struct Pair
    {
        std::uint32_t a, b;
    };
    thread_local std::vector<Pair> stack;
    stack.clear();
    stack.push_back({0, 0});
    while (!stack.empty()) {
        const Pair p = stack.back();
        stack.pop_back();
        const MeshTreeNode& na = a.nodes[p.a];
        const MeshTreeNode& nb = b.nodes[p.b];
        if (separatedAlongOwnAxes(na, nb, bIntoA) || separatedAlongOwnAxes(nb, na, aIntoB)) continue;
        const bool leafA = na.count > 0, leafB = nb.count > 0;
        if (leafA && leafB) {
            for (std::uint32_t i = na.first; i < na.first + na.count; ++i)
                for (std::uint32_t j = nb.first; j < nb.first + nb.count; ++j)
                    if (!report(a.order[i], b.order[j])) return;
        } else if (leafB || (!leafA && largestHalf(na) * stretchA >= largestHalf(nb) * stretchB)) {
            stack.push_back({na.first + 1, p.b});
            stack.push_back({na.first, p.b});
        } else {
            stack.push_back({p.a, nb.first + 1});
            stack.push_back({p.a, nb.first});
        }
    }
}
