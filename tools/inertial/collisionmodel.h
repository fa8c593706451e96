// Triangle-mesh collision model of the mass-property tool: triangles are added
// one by one, the model is finalised once (a bounding-volume hierarchy is built),
// and then rays are cast through it.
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

namespace binnedsplit {
struct Item;
}

namespace inertial {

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
    void reserve(std::size_t triangles) { triangles_.reserve(triangles); }

    // Builds the hierarchy. Queries before this find nothing.
    void finalize();

    // Adds the triangles of an indexed mesh and finalises the model, without a copy of their
    // corners: points holds 3 floats per point, triangles 3 point numbers per triangle (count
    // triangles, all numbers within the points). Every coordinate x on axis k enters the model
    // as x - origin[k], computed in double and rounded to float (x itself when origin[k] is 0).
    // Ignored once the model is finalised.
    void finalizeIndexed(const float* points, const std::uint32_t* triangles, std::size_t count,
                         const double origin[3]);

    // Casts the ray origin + t * direction, t in [segMin, segMax]. With closest
    // set the hit of smallest t is kept, otherwise the first one found. Returns
    // whether a triangle was hit; the hit is then available from collisionPoint.
    // A hit exactly at t = segMin counts. The direction need not be unit length.
    bool rayQuery(const float origin[3], const float direction[3], bool closest, float segMin,
                  float segMax);

    // Point of the last successful rayQuery, model coordinates. Returns false
    // (and leaves point alone) when the last query missed or none was made.
    bool collisionPoint(float point[3]) const;

    // Makes this model a finalised copy of the finalised source with every
    // coordinate x replaced by x - shift (rounded as a float): the same
    // triangles as adding the moved corners one by one, without building the
    // hierarchy again. The boxes still hold their triangles, since rounding
    // is monotonic.
    void assignMoved(const CollisionModel3D& source, const float shift[3]);

    // The same in place: every coordinate x becomes x - shift (rounded as a float).
    void moveBy(const float shift[3]);

    std::size_t triangleCount() const { return finalized_ ? triangleCount_ : triangles_.size(); }
    bool finalized() const { return finalized_; }

private:
    struct Triangle {
        float v[9];
    };
    // Four triangles side by side, v[k][lane] holding coordinate k of the
    // triangle's nine; lanes past the end of a leaf hold NaN and never hit.
    struct alignas(16) Pack {
        float v[9][4];
    };
    // Node of the binary hierarchy built first. count == 0: interior node whose
    // children are first and first + 1; otherwise a leaf over the triangles
    // at positions [first, first + count) of leafOrder_.
    struct Node {
        float lo[3];
        float hi[3];
        std::uint32_t first;
        std::uint32_t count;
    };
    // Node of the hierarchy that is searched: the binary one collapsed to four
    // children per node, their boxes side by side (lo[axis][child]) so that one
    // ray is tested against all four at once. Child slot i: count[i] == 0 and
    // child[i] the index of a wide node, or a leaf of count[i] triangles in
    // the packs from child[i] on; an unused slot has an empty box.
    struct alignas(16) WideNode {
        float lo[3][4];
        float hi[3][4];
        std::uint32_t child[4];
        std::uint32_t count[4];
    };

    template <class Corners>
    void buildFrom(std::uint32_t count, const Corners& corners);
    template <class Corners>
    std::uint32_t collapse(std::uint32_t nodeIndex, const Corners& corners);
    template <class Corners>
    std::uint32_t pack(std::uint32_t first, std::uint32_t count, const Corners& corners);
    void build(std::uint32_t nodeIndex, std::uint32_t begin, std::uint32_t end, int depth,
               std::vector<binnedsplit::Item>& prims);
    template <class Ray>
    bool traverse(const Ray& ray, bool closest, float segMin, float segMax, float& tHit) const;

    std::vector<Triangle> triangles_;  // as added; emptied by finalize
    std::size_t triangleCount_ = 0;    // once finalised
    std::vector<Pack> packs_;          // the triangles of each leaf, four to a pack
    // Only while finalising: the binary hierarchy, and the triangles in the
    // order of its leaves.
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> leafOrder_;
    std::vector<WideNode> wide_;
    bool finalized_ = false;
    bool hasHit_ = false;
    float hitPoint_[3] = {0.0f, 0.0f, 0.0f};
};

// Factory: a new, empty model, owned by the caller.
std::unique_ptr<CollisionModel3D> newCollisionModel3D();

}  // namespace inertial

#endif
