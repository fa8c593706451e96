#pragma once
// Helpers for the checks of the shipped game data: reading a mesh file's triangles through Coin,
// exact solid measures of a closed mesh, and the exact contact test between two bodies.

#include "engine/findnode.h"
#include "engine/scenegraphobject.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/collision/SoIntersectionDetectionAction.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace gamedata {

inline std::string dataPath(const std::string& relative)
{
    return std::string(VOIDRUN_SOURCE_DIR) + "/data/" + relative;
}

// Lets the programs' own loaders find the shipped files by their bare names, as they do when
// started from the repository root.
inline void useDataDirectories()
{
    static bool added = false;
    if (added) return;
    SoInput::addDirectoryFirst(dataPath("textures").c_str());
    SoInput::addDirectoryFirst(dataPath("meshes").c_str());
    added = true;
}

// A mesh file as Coin reads it: the scene, with its first face set's points and triangles.
struct Surface {
    SoSeparator* root = nullptr;  // referenced for the life of the process (the tests are short)
    std::vector<SbVec3f> points;
    std::vector<std::array<int, 3>> triangles;
    int facesNotTriangles = 0;
};

template <class NodeType>
NodeType* findFirst(SoNode* root)
{
    // Nodes in a VRML Shape's fields are hidden children, which a search path's tail hides.
    return findFirstNode<NodeType>(root);
}

// The first face set under `root`: its points and triangles, in the mesh's own coordinates.
inline Surface surfaceOf(SoSeparator* root)
{
    Surface s;
    s.root = root;
    if (!root) return s;
    root->ref();
    auto* faces = findFirst<SoVRMLIndexedFaceSet>(root);
    if (!faces || !faces->coord.getValue()) return s;
    const auto* coord = static_cast<SoVRMLCoordinate*>(faces->coord.getValue());
    for (int i = 0; i < coord->point.getNum(); ++i) s.points.push_back(coord->point[i]);
    std::vector<int> face;
    for (int i = 0; i < faces->coordIndex.getNum(); ++i) {
        const int index = faces->coordIndex[i];
        if (index >= 0) face.push_back(index);
        if (index < 0 || i + 1 == faces->coordIndex.getNum()) {
            if (face.size() == 3) {
                s.triangles.push_back({face[0], face[1], face[2]});
            } else if (!face.empty()) {
                ++s.facesNotTriangles;
            }
            face.clear();
        }
    }
    return s;
}

inline Surface readSurface(const std::string& path)
{
    SoInput input;
    if (!input.openFile(path.c_str())) return Surface();
    return surfaceOf(SoDB::readAll(&input));
}

// Volume, centre and inertia tensor per unit mass about the centre of the solid a closed
// surface bounds, summed over the tetrahedra that its triangles span with the origin.
struct SolidMeasures {
    double volume = 0;
    double centre[3] = {0, 0, 0};
    double inertia[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

inline SolidMeasures measure(const Surface& s)
{
    SolidMeasures m;
    double second[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // integral of x_i x_j
    for (const auto& t : s.triangles) {
        double p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[k][i] = s.points[t[k]][i];
        const double v = (p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                          p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                          p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0])) / 6;
        m.volume += v;
        for (int i = 0; i < 3; ++i) {
            const double sum_i = p[0][i] + p[1][i] + p[2][i];
            m.centre[i] += v * sum_i / 4;
            for (int j = 0; j < 3; ++j) {
                // Over a tetrahedron with one corner at the origin:
                // integral x_i x_j = V/20 (sum_k p_k,i p_k,j + sum_i sum_j).
                const double sum_j = p[0][j] + p[1][j] + p[2][j];
                double products = 0;
                for (int k = 0; k < 3; ++k) products += p[k][i] * p[k][j];
                second[i][j] += v / 20 * (products + sum_i * sum_j);
            }
        }
    }
    for (double& c : m.centre) c /= m.volume;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) second[i][j] = second[i][j] / m.volume - m.centre[i] * m.centre[j];
    const double trace = second[0][0] + second[1][1] + second[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.inertia[i][j] = (i == j ? trace : 0) - second[i][j];
    return m;
}

// Whether `p` lies inside the solid: the parity of the crossings of a ray in a direction that
// no face of the shipped meshes is parallel to.
inline bool insideSolid(const Surface& s, SbVec3f p)
{
    const SbVec3f d = SbVec3f(0.3123f, 0.5871f, 0.7465f);
    int crossings = 0;
    for (const auto& t : s.triangles) {
        const SbVec3f a = s.points[t[0]], b = s.points[t[1]], c = s.points[t[2]];
        const SbVec3f e1 = b - a, e2 = c - a;
        const SbVec3f h = d.cross(e2);
        const float det = e1.dot(h);
        if (std::fabs(det) < 1e-12f) continue;
        const SbVec3f q = p - a;
        const float u = q.dot(h) / det;
        const SbVec3f r = q.cross(e1);
        const float v = d.dot(r) / det;
        const float along = e2.dot(r) / det;
        if (u >= 0 && v >= 0 && u + v <= 1 && along > 0) ++crossings;
    }
    return crossings % 2 == 1;
}

// A body's mesh point in world coordinates.
inline SbVec3f worldPoint(const SceneGraphObject& body, SbVec3f p)
{
    const SbVec3f s = body.getScale();
    SbVec3f turned;
    body.getOrientation().multVec(SbVec3f(p[0] * s[0], p[1] * s[1], p[2] * s[2]), turned);
    return turned + body.getPosition();
}

// A world point in a body's mesh coordinates.
inline SbVec3f meshPoint(const SceneGraphObject& body, SbVec3f world)
{
    SbVec3f local;
    body.getOrientation().inverse().multVec(world - body.getPosition(), local);
    const SbVec3f s = body.getScale();
    return SbVec3f(local[0] / s[0], local[1] / s[1], local[2] / s[2]);
}

// Coin's exact test, as the object manager runs it: do the collision meshes of two bodies, each
// placed by its transform, have any pair of triangles that intersect?
inline bool touching(const SceneGraphObject& a, const SceneGraphObject& b)
{
    auto* root = new SoSeparator;
    root->ref();
    for (const SceneGraphObject* body : {&a, &b}) {
        auto* placed = new SoSeparator;
        placed->addChild(body->getTransform());
        placed->addChild(body->getCollisionShape());
        root->addChild(placed);
    }
    bool found = false;
    SoIntersectionDetectionAction action;
    action.addIntersectionCallback(
        [](void* closure, const SoIntersectingPrimitive*, const SoIntersectingPrimitive*) {
            *static_cast<bool*>(closure) = true;
            return SoIntersectionDetectionAction::ABORT;
        },
        &found);
    action.apply(root);
    root->unref();
    return found;
}

}  // namespace gamedata
