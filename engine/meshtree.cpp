#include "engine/meshtree.h"

#include "engine/binnedsplit.h"

#include <Inventor/SbDPMatrix.h>

#include <algorithm>
#include <cmath>

namespace {

// A leaf holds at most this many triangles (see isFlat): few enough that a leaf pair costs little
// more than one more level of boxes would.
const std::uint32_t LEAF_SIZE = 4;

using binnedsplit::Box;
using binnedsplit::Item;

void fitBox(MeshTreeNode& node, const Item* items, std::uint32_t count)
{
    Box box;
    for (std::uint32_t k = 0; k < count; ++k) box.grow(items[k].box);
    for (int axis = 0; axis < 3; ++axis) {
        const float c = box.lo[axis] * 0.5f + box.hi[axis] * 0.5f;
        float h = std::max(box.hi[axis] - c, c - box.lo[axis]);
        // Rounded up until centre ± half reaches both ends (an ulp or two at most).
        for (int k = 0; k < 8 && (c - h > box.lo[axis] || c + h < box.hi[axis]); ++k)
            h = std::nextafter(h, INFINITY);
        node.centre[axis] = c;
        node.half[axis] = h;
    }
}

// Splits a node's triangles where the surface-area cost is lowest; returns where the second
// side starts, or 0 when the centres do not spread.
std::uint32_t splitByArea(Item* items, std::uint32_t count)
{
    Box centres;
    for (std::uint32_t k = 0; k < count; ++k) centres.grow(items[k].centre);
    const bool everyAxis[3] = {true, true, true};
    const binnedsplit::Split split = binnedsplit::findSplit(items, count, centres, everyAxis);
    if (split.axis < 0) return 0;
    return static_cast<std::uint32_t>(binnedsplit::partition(items, count, split));
}

// A few triangles share a leaf only when their box is flat: triangles from two sides of a large
// hollow mesh (the walls of a cage) would make a box as large as the whole mesh, which every
// body inside it would meet.
bool isFlat(const MeshTreeNode& node)
{
    const float thinnest = std::min({node.half[0], node.half[1], node.half[2]});
    const float widest = std::max({node.half[0], node.half[1], node.half[2]});
    return thinnest <= 0.5f * widest;
}

bool hasArea(const SbVec3f& a, const SbVec3f& b, const SbVec3f& c)
{
    return (b - a).cross(c - a).sqrLength() > 0;
}

// A slab is kept where it is at most this share of the box's thickness along its normal.
const double THIN_SLAB = 0.25;

// The slab of the triangles `items[0 .. count)` (corners in `corners`) in the box `node`: along
// their area-weighted mean normal, rounded to floats, with planes through the farthest corners
// on either side worked out in double and rounded outwards.
MeshTreeSlab slabOf(const MeshTreeNode& node, const Item* items, std::uint32_t count,
                    const std::vector<SbVec3f>& corners)
{
    MeshTreeSlab slab{{0, 0, 0}, 0, 0};
    double sum[3] = {0, 0, 0};
    for (std::uint32_t k = 0; k < count; ++k) {
        const SbVec3f* c = &corners[3 * items[k].index];
        const SbVec3f n = (c[1] - c[0]).cross(c[2] - c[0]);
        for (int axis = 0; axis < 3; ++axis) sum[axis] += n[axis];
    }
    const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    if (!(length > 0) || !std::isfinite(length)) return slab;
    float normal[3];
    for (int axis = 0; axis < 3; ++axis) normal[axis] = static_cast<float>(sum[axis] / length);
    double low = INFINITY, high = -INFINITY;
    for (std::uint32_t k = 0; k < count; ++k)
        for (int corner = 0; corner < 3; ++corner) {
            const SbVec3f& p = corners[3 * items[k].index + corner];
            const double along = double(normal[0]) * p[0] + double(normal[1]) * p[1] + double(normal[2]) * p[2];
            low = std::min(low, along);
            high = std::max(high, along);
        }
    double across = 0;  // the box's thickness along the normal
    for (int axis = 0; axis < 3; ++axis) across += 2.0 * std::fabs(normal[axis]) * node.half[axis];
    // A flat patch lying along a box axis has a box about as thin as its slab: none kept.
    const double widest = 2.0 * std::max({node.half[0], node.half[1], node.half[2]});
    if (!(high - low < THIN_SLAB * across) || !(across > THIN_SLAB * widest)) return slab;
    slab.low = static_cast<float>(low);
    slab.high = static_cast<float>(high);
    if (slab.low > low) slab.low = std::nextafter(slab.low, -INFINITY);
    if (slab.high < high) slab.high = std::nextafter(slab.high, INFINITY);
    std::copy(normal, normal + 3, slab.normal);
    return slab;
}

}  // namespace

MeshTree buildMeshTree(const std::vector<SbVec3f>& corners)
{
    MeshTree tree;
    const std::uint32_t count = static_cast<std::uint32_t>(corners.size() / 3);
    std::vector<Item> items;
    for (std::uint32_t t = 0; t < count; ++t) {
        const SbVec3f* c = &corners[3 * t];
        if (!hasArea(c[0], c[1], c[2])) continue;
        Item item;
        for (int axis = 0; axis < 3; ++axis)
            item.centre[axis] = (c[0][axis] + c[1][axis] + c[2][axis]) / 3;
        for (int k = 0; k < 3; ++k) item.box.grow(c[k].getValue());
        item.index = t;
        items.push_back(item);
    }
    if (items.empty()) return tree;

    // Top down: each node is fitted around its triangles and, while it holds more than a leaf's
    // worth, split in two; the two children are stored side by side. The triangles are reordered
    // in place, so that a node's are a range.
    const std::uint32_t used = static_cast<std::uint32_t>(items.size());
    tree.nodes.reserve(2 * used);
    tree.nodes.push_back(MeshTreeNode{});
    struct Task
    {
        std::uint32_t node, begin, end;
    };
    std::vector<Task> tasks{{0, 0, used}};
    std::vector<Task> fitted;  // every node with its range of triangles, for the slabs
    fitted.reserve(2 * used);
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        fitted.push_back(task);
        const std::uint32_t size = task.end - task.begin;
        fitBox(tree.nodes[task.node], &items[task.begin], size);
        if (size == 1 || (size <= LEAF_SIZE && isFlat(tree.nodes[task.node]))) {
            tree.nodes[task.node].first = task.begin;
            tree.nodes[task.node].count = size;
            continue;
        }
        // Triangles whose centres all coincide are halved as they come.
        std::uint32_t mid = task.begin + splitByArea(&items[task.begin], size);
        if (mid == task.begin) mid = task.begin + size / 2;
        const std::uint32_t children = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes[task.node].first = children;
        tree.nodes[task.node].count = 0;
        tree.nodes.push_back(MeshTreeNode{});
        tree.nodes.push_back(MeshTreeNode{});
        tasks.push_back({children, task.begin, mid});
        tasks.push_back({children + 1, mid, task.end});
    }
    tree.nodes.shrink_to_fit();
    // A node's triangles stay within its range while its children are split: the slabs are
    // taken once the order is final.
    tree.slabs.resize(tree.nodes.size());
    bool anyKept = false;
    for (const Task& task : fitted) {
        MeshTreeSlab& slab = tree.slabs[task.node];
        slab = slabOf(tree.nodes[task.node], &items[task.begin], task.end - task.begin, corners);
        anyKept = anyKept || slab.kept();
    }
    if (!anyKept) std::vector<MeshTreeSlab>().swap(tree.slabs);  // a box, a cage: boxes do
    tree.order.resize(used);
    for (std::uint32_t k = 0; k < used; ++k) tree.order[k] = items[k].index;
    return tree;
}

MeshPose::MeshPose(const SbMatrix& placement) : place(placement)
{
    const SbMat& m = placement.getValue();  // SbMatrix's own element access is a library call
    for (int r = 0; r < 3; ++r) {
        const double len = std::sqrt(double(m[r][0]) * m[r][0] + double(m[r][1]) * m[r][1] +
                                     double(m[r][2]) * m[r][2]);
        scale[r] = static_cast<float>(len);
        for (int c = 0; c < 3; ++c) turn[r][c] = len > 0 ? m[r][c] / len : 0;
        origin[r] = m[3][r];
    }
    rigid = true;
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q) {
            const double d = turn[r][0] * turn[q][0] + turn[r][1] * turn[q][1] + turn[r][2] * turn[q][2];
            if (std::fabs(d - (r == q ? 1.0 : 0.0)) > 1e-4) rigid = false;
        }
}

namespace {

using Map = MeshTreePair::Map;

// The map from mesh frame `from` into mesh frame `to`, both given by their placements in the
// world (row-vector matrices), computed in double: p · from · to⁻¹.
Map between(const SbMatrix& from, const SbMatrix& to)
{
    SbDPMatrix product(from);
    product.multRight(SbDPMatrix(to).inverse());
    Map x{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // In column form the coefficient of p[c] in component r.
            x.m[r][c] = static_cast<float>(product[c][r]);
            x.abs[r][c] = std::fabs(x.m[r][c]);
        }
        x.t[r] = static_cast<float>(product[3][r]);
    }
    return x;
}

// Whether box `other`, carried into this frame by `map`, stays clear of `box` by more than
// `margin` along one of this frame's axes.
bool separatedAlongOwnAxes(const MeshTreeNode& box, const MeshTreeNode& other, const Map& map,
                           float margin)
{
    const float* c = other.centre;
    const float* h = other.half;
    for (int r = 0; r < 3; ++r) {
        const float centre = map.m[r][0] * c[0] + map.m[r][1] * c[1] + map.m[r][2] * c[2] + map.t[r];
        const float half = map.abs[r][0] * h[0] + map.abs[r][1] * h[1] + map.abs[r][2] * h[2];
        if (std::fabs(centre - box.centre[r]) > box.half[r] + half + margin) return true;
    }
    return false;
}

// With both placements rigid, in scaled mesh coordinates (mesh point times the scale per axis)
// the map from B to A is a turn and a shift: two node boxes are two oriented boxes.
Map turnBetween(const MeshPose& a, const MeshPose& b)
{
    Map x{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double v = a.turn[i][0] * b.turn[j][0] + a.turn[i][1] * b.turn[j][1] +
                             a.turn[i][2] * b.turn[j][2];
            x.m[i][j] = static_cast<float>(v);
            x.abs[i][j] = std::fabs(x.m[i][j]) + 1e-6f;  // widened for nearly parallel axes
        }
        x.t[i] = static_cast<float>(a.turn[i][0] * (b.origin[0] - a.origin[0]) +
                                    a.turn[i][1] * (b.origin[1] - a.origin[1]) +
                                    a.turn[i][2] * (b.origin[2] - a.origin[2]));
    }
    return x;
}

// Where the boxes of each thread's walk are kept between walks.
struct SeenStore
{
    std::vector<MeshTreePair::Seen> a, b;
    std::uint32_t stamp = 0;
};
thread_local SeenStore seenStore;

// Makes room for `nodes` boxes; the new ones are not valid for any stamp.
MeshTreePair::Seen* seenRoom(std::vector<MeshTreePair::Seen>& seen, std::size_t nodes)
{
    if (seen.size() < nodes) seen.resize(nodes, MeshTreePair::Seen{});
    return seen.data();
}

float largestScale(const MeshPose& f) { return std::max({f.scale[0], f.scale[1], f.scale[2]}); }

float smallestScale(const MeshPose& f) { return std::min({f.scale[0], f.scale[1], f.scale[2]}); }

// How far apart, in world units, two boxes may seem and still hold triangles that meet: the
// rounding of the world-frame corners that the triangle test sees grows with the distance from
// the world origin and with the size of the meshes.
float worldMargin(const MeshTree& a, const MeshPose& fa, const MeshTree& b, const MeshPose& fb)
{
    const float stretchA = largestScale(fa), stretchB = largestScale(fb);
    float reach = 0;
    for (int i = 0; i < 3; ++i) {
        reach += static_cast<float>(std::fabs(fa.origin[i]) + std::fabs(fb.origin[i]));
        reach += (std::fabs(a.nodes[0].centre[i]) + a.nodes[0].half[i]) * stretchA +
                 (std::fabs(b.nodes[0].centre[i]) + b.nodes[0].half[i]) * stretchB;
    }
    return 1e-5f * reach + 1e-30f;
}

// The box of a node in scaled mesh coordinates.
void scaledBox(const MeshTreeNode& node, Lanes scale, Lanes& centre, Lanes& half)
{
    centre = loadXYZ(node.centre) * scale;
    half = loadXYZ(node.half) * scale;
}

}  // namespace

MeshTreePair::MeshTreePair(const MeshTree& a, const MeshPose& poseA, const MeshTree& b,
                           const MeshPose& poseB)
    : a(a), b(b), slabsOfA(!a.slabs.empty()), slabsOfB(!b.slabs.empty())
{
    oriented = poseA.rigid && poseB.rigid && smallestScale(poseA) > 0 && smallestScale(poseB) > 0;
    margin = worldMargin(a, poseA, b, poseB);
    stretchA = largestScale(poseA);
    stretchB = largestScale(poseB);
    if (!oriented) {
        // Only a sheared placement needs the general maps, tested in mesh units: there the
        // margin grows by the inverse of the smallest scale.
        bIntoA = between(poseB.place, poseA.place);
        aIntoB = between(poseA.place, poseB.place);
        marginA = margin / std::max(smallestScale(poseA), 1e-30f);
        marginB = margin / std::max(smallestScale(poseB), 1e-30f);
        return;
    }
    const Map turn = turnBetween(poseA, poseB);
    for (int i = 0; i < 3; ++i) {
        column[i] = lanes(turn.m[0][i], turn.m[1][i], turn.m[2][i]);
        absColumn[i] = lanes(turn.abs[0][i], turn.abs[1][i], turn.abs[2][i]);
        row[i] = lanes(turn.m[i][0], turn.m[i][1], turn.m[i][2]);
        absRow[i] = lanes(turn.abs[i][0], turn.abs[i][1], turn.abs[i][2]);
        absRowNext[i] = lanes(turn.abs[i][1], turn.abs[i][2], turn.abs[i][0]);
        absRowAfter[i] = lanes(turn.abs[i][2], turn.abs[i][0], turn.abs[i][1]);
    }
    shift = lanes(turn.t[0], turn.t[1], turn.t[2]);
    scaleA = lanes(poseA.scale[0], poseA.scale[1], poseA.scale[2]);
    scaleB = lanes(poseB.scale[0], poseB.scale[1], poseB.scale[2]);
    SeenStore& store = seenStore;
    if (++store.stamp == 0) {  // the counter wrapped: forget every box
        for (std::vector<Seen>* seen : {&store.a, &store.b})
            for (Seen& s : *seen) s.stamp = 0;
        store.stamp = 1;
    }
    stamp = store.stamp;
    seenOfA = seenRoom(store.a, a.nodes.size());
    seenOfB = seenRoom(store.b, b.nodes.size());
}

void MeshTreePair::scaledSlab(const MeshTreeSlab& slab, Lanes scale, Seen& s)
{
    s.slab = slab.kept();
    if (!s.slab) return;
    // normal · p = normal · S⁻¹ q for the scaled point q = S p: the normal becomes S⁻¹ normal,
    // made unit along with the planes.
    const Lanes k = loadXYZ(slab.normal) / (scale + Lanes{0, 0, 0, 1});  // lane 3: 0 / 1
    const float length = std::sqrt(dot3(k, k));
    s.normal = k / splat(length);
    s.low = slab.low / length;
    s.high = slab.high / length;
}

void MeshTreePair::fillA(std::uint32_t n)
{
    Seen& s = seenOfA[n];
    scaledBox(a.nodes[n], scaleA, s.centre, s.half);
    // Into B's frame by the inverse turn: p = mᵀ · (q − t), lane j = Σi m[i][j] · d[i].
    const Lanes d = s.centre - shift;
    s.there = d[0] * row[0] + d[1] * row[1] + d[2] * row[2];
    s.reach = s.half[0] * absRow[0] + s.half[1] * absRow[1] + s.half[2] * absRow[2];
    s.slab = false;
    if (slabsOfA) scaledSlab(a.slabs[n], scaleA, s);
    if (s.slab) {
        // n · q = (mᵀ n) · p + n · t.
        s.normalThere = s.normal[0] * row[0] + s.normal[1] * row[1] + s.normal[2] * row[2];
        const float offset = dot3(s.normal, shift);
        s.lowThere = s.low - offset;
        s.highThere = s.high - offset;
    }
    s.stamp = stamp;
}

void MeshTreePair::fillB(std::uint32_t n)
{
    Seen& s = seenOfB[n];
    scaledBox(b.nodes[n], scaleB, s.centre, s.half);
    // Into A's frame: q = m · p + t, lane i = Σj m[i][j] · p[j].
    s.there = s.centre[0] * column[0] + s.centre[1] * column[1] + s.centre[2] * column[2] + shift;
    s.reach = s.half[0] * absColumn[0] + s.half[1] * absColumn[1] + s.half[2] * absColumn[2];
    s.slab = false;
    if (slabsOfB) scaledSlab(b.slabs[n], scaleB, s);
    if (s.slab) {
        // n · p = (m n) · q − (m n) · t.
        s.normalThere = s.normal[0] * column[0] + s.normal[1] * column[1] + s.normal[2] * column[2];
        const float offset = dot3(s.normalThere, shift);
        s.lowThere = s.low + offset;
        s.highThere = s.high + offset;
    }
    s.stamp = stamp;
}

// Whether the slab of one node leaves the other node wholly on one side, along either node's
// slab normal. How far the other node reaches along a direction u is bounded by writing
// u = α e + w, with e that node's own slab normal (α = 0 without one): along e it lies within
// its slab, along w within its box, so that
//   max u · q ≤ max(α low, α high) + w · centre + Σj |w · axis j| half j,
// and likewise for the least value; this holds for any α, and α = u · e makes w small where the
// two patches face each other.
bool MeshTreePair::slabsApart(const Seen& x, const Seen& y) const
{
    auto apart = [this](const Seen& own, const Seen& other, Lanes u, Lanes uThere) {
        // u in the other node's frame is uThere; `other` is seen from own's frame through its
        // `there` values and from its own through `half`.
        float alpha = 0, slabLow = 0, slabHigh = 0;
        if (other.slab) {
            alpha = dot3(u, other.normalThere);
            slabLow = alpha * (alpha >= 0 ? other.lowThere : other.highThere);
            slabHigh = alpha * (alpha >= 0 ? other.highThere : other.lowThere);
            u = u - splat(alpha) * other.normalThere;
            uThere = uThere - splat(alpha) * other.normal;
        }
        const float centre = dot3(u, other.there);
        const float spread = dot3(absLanes(uThere), other.half);
        return slabHigh + centre + spread < own.low - margin || slabLow + centre - spread > own.high + margin;
    };
    if (x.slab && apart(x, y, x.normal, x.normalThere)) return true;
    return y.slab && apart(y, x, y.normal, y.normalThere);
}

bool MeshTreePair::separatedSheared(std::uint32_t na, std::uint32_t nb) const
{
    return separatedAlongOwnAxes(a.nodes[na], b.nodes[nb], bIntoA, marginA) ||
           separatedAlongOwnAxes(b.nodes[nb], a.nodes[na], aIntoB, marginB);
}

namespace {

// The box centre ± half of the mesh frame in the world, through the affine row-vector matrix m:
// w = p · m, so the centre goes through m and the half extents through |m|. Worked out in double
// and widened by far more than the rounding of the placed corners in float.
void placeBox(const float centre[3], const float half[3], const SbMat& m, float* out)
{
    for (int j = 0; j < 3; ++j) {
        double c = m[3][j], h = 0;
        for (int i = 0; i < 3; ++i) {
            c += static_cast<double>(centre[i]) * m[i][j];
            h += static_cast<double>(half[i]) * std::fabs(m[i][j]);
        }
        const double room = 1e-4 * (std::fabs(c) + h) + 1e-30;
        out[j] = static_cast<float>(c - h - room);
        out[3 + j] = static_cast<float>(c + h + room);
    }
}

bool affine(const SbMat& m)
{
    return m[0][3] == 0 && m[1][3] == 0 && m[2][3] == 0 && m[3][3] == 1;
}

}  // namespace

bool placeNodeBoxes(const MeshTree& tree, const SbMatrix& place, std::vector<float>& out)
{
    out.clear();
    const SbMat& m = place.getValue();
    if (!affine(m)) return false;
    out.resize(6 * tree.nodes.size());
    for (std::size_t n = 0; n < tree.nodes.size(); ++n)
        placeBox(tree.nodes[n].centre, tree.nodes[n].half, m, &out[6 * n]);
    return true;
}

bool placeRootBox(const MeshTree& tree, const SbMatrix& place, float out[6])
{
    const SbMat& m = place.getValue();
    if (tree.empty() || !affine(m)) return false;
    placeBox(tree.nodes[0].centre, tree.nodes[0].half, m, out);
    return true;
}

bool leafBoxMeets(const MeshTree& tree, const std::vector<float>& boxes, const float box[6])
{
    if (tree.empty() || boxes.size() != 6 * tree.nodes.size()) return !tree.empty();
    std::uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const std::uint32_t n = stack[--top];
        const float* b = &boxes[6 * n];
        if (b[3] < box[0] || b[4] < box[1] || b[5] < box[2] || box[3] < b[0] || box[4] < b[1] ||
            box[5] < b[2])
            continue;
        const MeshTreeNode& node = tree.nodes[n];
        if (node.count > 0) return true;
        if (top + 2 > 64) return true;  // deeper than any tree we build: assume it meets
        stack[top++] = node.first + 1;
        stack[top++] = node.first;
    }
    return false;
}
