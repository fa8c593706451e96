// Triangle-mesh collision model of the mass-property tool: triangles are added
// one by one and the model is finalised once, or it is finalised at once over
// an indexed mesh (either way a bounding-volume hierarchy is built, raytree.h);
// then rays are cast through it, or the crossings of a whole grid column are
// found at once.
//
// The ray-triangle test is watertight: a ray that crosses the surface exactly
// through an edge or a vertex shared by several triangles hits exactly one of
// them, never none (every triangle breaks such ties the same way). The
// sampling walk toggles inside/outside at every hit, so one lost crossing would
// invert the rest of a column. Where the surface only touches the ray, along a
// silhouette edge, both triangles or neither report it.
#ifndef VOIDRUN_TOOLS_INERTIAL_COLLISIONMODEL_H
#define VOIDRUN_TOOLS_INERTIAL_COLLISIONMODEL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/inertial/raytree.h"

namespace inertial {

// Where a ray crosses a triangle, independently of where on its line the ray
// starts: the ray parameter of the crossing is the mean of the corners'
// coordinates along the ray (relative to its origin, in units of the
// direction's length) weighted by the edge functions, in float, or in double
// where the ray passes through an edge or a vertex (exact).
struct CornerWeights {
    bool exact = false;
    float u = 0.0f, v = 0.0f, w = 0.0f;
    double ud = 0.0, vd = 0.0, wd = 0.0;

    float parameter(float az, float bz, float cz) const;
};

// The triangles that one line along an axis crosses (a column of the
// sampling grid), found with one search of the tree: the closest crossing
// past any point of the line follows from them alone, exactly as a ray query
// from that point finds it.
class ColumnCrossings {
public:
    // The coordinate along the axis of the closest crossing at or past from:
    // what rayQuery from the line's point at from, along the axis with a
    // direction of length 1, closest hit, over [0, 3.4e38], and then
    // collisionPoint give. False when there is none.
    bool closestFrom(float from, float& at) const;
    std::size_t size() const { return crossings_.size(); }

private:
    friend class CollisionModel3D;
    struct Crossing {
        float z[3];  // the corners' coordinates along the axis
        CornerWeights weights;
    };
    std::vector<Crossing> crossings_;
};

class CollisionModel3D {
public:
    CollisionModel3D() = default;
    CollisionModel3D(const CollisionModel3D&) = delete;
    CollisionModel3D& operator=(const CollisionModel3D&) = delete;

    // Adds one triangle given by its three corners (x, y, z each), in model
    // coordinates. Ignored once the model is finalised.
    void addTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                     float z3);
    // Same, nine consecutive floats.
    void addTriangle(const float corners[9]);
    // Room for this many triangles, to be added.
    void reserve(std::size_t triangles) { added_.reserve(9 * triangles); }

    // Builds the hierarchy over the triangles added. Queries before this find nothing.
    void finalize();

    // Finalises the model over an indexed mesh instead: points holds 3 floats per point,
    // triangles 3 point numbers per triangle (count triangles, all numbers within the
    // points). The points are not copied: the caller keeps them, unchanged and in place, for
    // as long as the model is used (the tool's mesh, ToolState::meshPoints). The point
    // numbers are copied, in the order the search reads them (12 bytes a triangle; with the
    // tree, some 23 in all), each triangle once (see buildRayTree). Ignored once the model is
    // finalised.
    void finalizeIndexed(const float* points, const std::uint32_t* triangles, std::size_t count);

    // Casts the ray origin + t * direction, t in [segMin, segMax]. With closest
    // set the hit of smallest t is kept, otherwise the first one found. Returns
    // whether a triangle was hit; the hit is then available from collisionPoint.
    // A hit exactly at t = segMin counts. The direction need not be unit length.
    bool rayQuery(const float origin[3], const float direction[3], bool closest, float segMin,
                  float segMax);

    // The crossings of the line through origin along +axis (origin[axis] is not used), into
    // column (emptied first). False, with column empty, where the line crosses more than
    // kMostColumnCrossings triangles (a mesh lying on itself many times over): the list is
    // not held, and ray queries find the crossings one by one.
    bool crossColumn(const float origin[3], int axis, ColumnCrossings& column) const;
    static constexpr std::size_t kMostColumnCrossings = 1 << 16;

    // Point of the last successful rayQuery, model coordinates. Returns false
    // (and leaves point alone) when the last query missed or none was made.
    bool collisionPoint(float point[3]) const;

    // Makes this model a finalised copy of the finalised source with every
    // coordinate x replaced by x - shift (rounded as a float): the same
    // triangles as adding the moved corners one by one, without building the
    // hierarchy again. The boxes still hold their triangles, since rounding
    // is monotonic. A copy of a model over the caller's points uses the same points.
    void assignMoved(const CollisionModel3D& source, const float shift[3]);

    // The same in place: every coordinate x becomes x - shift (rounded as a float). Over the
    // caller's points, the first move is made as the corners are read; a second one copies
    // the points, moved.
    void moveBy(const float shift[3]);

    // Triangles added, or once finalised those the model searches (each once, see
    // buildRayTree).
    std::size_t triangleCount() const { return finalized_ ? corners_.size() / 3 : added_.size() / 9; }
    bool finalized() const { return finalized_; }

private:
    // Four triangles side by side, v[k][lane] holding coordinate k of the
    // triangle's nine.
    struct alignas(16) Pack {
        float v[9][4];
    };

    void build(const std::uint32_t* triangles, std::size_t count);
    // The corners of the triangles at positions [first, first + count) of the tree's order
    // (count 1 to 4), moved by shift_.
    void gather(std::uint32_t first, std::uint32_t count, Pack& pack) const;
    template <int Axis>
    bool crossColumnAlong(const float origin[3], ColumnCrossings& column) const;
    template <class Ray>
    bool traverse(const Ray& ray, bool closest, float segMin, float segMax, float& tHit) const;

    std::vector<float> added_;  // 9 floats a triangle, as added; emptied by finalize
    // The points the triangles name: ownPoints_, or the caller's (not owned; see
    // finalizeIndexed). Every coordinate read from them is moved by shift_ (rounded as a
    // float), which is 0 unless shifted_.
    std::vector<float> ownPoints_;
    const float* points_ = nullptr;
    float shift_[3] = {0.0f, 0.0f, 0.0f};
    bool shifted_ = false;
    // 3 point numbers a triangle, in the tree's order: the triangles of each leaf side by side.
    std::vector<std::uint32_t> corners_;
    std::vector<WideNode> wide_;
    bool finalized_ = false;
    bool hasHit_ = false;
    float hitPoint_[3] = {0.0f, 0.0f, 0.0f};
};

// Factory: a new, empty model, owned by the caller.
std::unique_ptr<CollisionModel3D> newCollisionModel3D();

}  // namespace inertial

#endif
