#pragma once
// Tiny bodies for the collision tests: hand-made meshes and the annotated cube fixture.

#include "engine/scenegraphobject.h"

#include <Inventor/SbVec3f.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

// A face set of triangles given by corner indices, three per triangle, counter-clockwise seen
// from outside. The separator is returned unreferenced.
inline SoSeparator* makeMesh(const std::vector<SbVec3f>& points, const std::vector<int>& triangles)
{
    auto* mesh = new SoSeparator;
    auto* coords = new SoCoordinate3;
    coords->point.setValues(0, static_cast<int>(points.size()), points.data());
    auto* faces = new SoIndexedFaceSet;
    std::vector<int32_t> index;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        index.insert(index.end(), {triangles[t], triangles[t + 1], triangles[t + 2], -1});
    faces->coordIndex.setValues(0, static_cast<int>(index.size()), index.data());
    mesh->addChild(coords);
    mesh->addChild(faces);
    return mesh;
}

// An axis-aligned box between `lo` and `hi`, wound outwards, or inwards for the inside of a cage.
inline SoSeparator* makeBoxMesh(SbVec3f lo, SbVec3f hi, bool inward = false)
{
    std::vector<SbVec3f> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]);
    std::vector<int> t = {0, 2, 3, 0, 3, 1,  4, 5, 7, 4, 7, 6,  0, 1, 5, 0, 5, 4,
                          2, 6, 7, 2, 7, 3,  0, 4, 6, 0, 6, 2,  1, 3, 7, 1, 7, 5};
    if (inward)
        for (size_t i = 0; i < t.size(); i += 3) std::swap(t[i + 1], t[i + 2]);
    return makeMesh(p, t);
}

// A body whose mesh is used for drawing and collisions, with box and ball fitted to the mesh.
inline SceneGraphObject* makeBody(SoSeparator* mesh, SbVec3f lo, SbVec3f hi)
{
    auto* obj = new SceneGraphObject;
    obj->attachShape(mesh, DISPLAY_SHAPE | COLLISION_SHAPE, false);
    obj->setBounds(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    obj->setRadius(std::max(lo.length(), hi.length()));
    obj->resetRegionIds();  // as every step starts
    return obj;
}

// The annotated cube of edge 2 from the test data, mesh and mass properties.
inline SceneGraphObject* loadCube()
{
    auto* obj = new SceneGraphObject;
    const std::string file = std::string(VOIDRUN_TEST_DATA) + "/cube.wrl";
    EXPECT_TRUE(obj->loadMesh(file.c_str(), DISPLAY_SHAPE | COLLISION_SHAPE, true));
    return obj;
}

// Parameterised cases are named by their `name` field.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

}  // namespace fixtures
