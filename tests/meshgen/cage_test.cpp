// The box of the box programs, built from the shipped meshes as the programs build their scenes:
// it encloses every body with room to move, no body starts in contact, and the camera outside
// the box looks into it.
#include "tests/meshgen/gamedata.h"

#include "apps/cage/scene.h"
#include "engine/sgomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct CageCase {
    const char* name;
    const cage::Table* table;
};

const CageCase CAGES[] = {{"shapes", &cage::SHAPES}, {"blocks", &cage::BLOCKS}, {"craft", &cage::CRAFT}};

class EveryCage : public ::testing::TestWithParam<CageCase>
{
protected:
    static void SetUpTestSuite() { gamedata::useDataDirectories(); }
};

TEST_P(EveryCage, EnclosesEveryBodyWithRoomAndNothingStartsInContact)
{
    SGOManager manager;
    int nextId = 0;
    SceneGraphObject* cameraBody = cage::buildScene(manager, *GetParam().table, nullptr, nextId);
    const SceneGraphObject& box = *manager.getObject(0);
    const gamedata::Surface boxMesh = gamedata::readSurface(gamedata::dataPath("meshes/Cube.wrl"));
    ASSERT_FALSE(boxMesh.points.empty());
    // The inside of the box, in the world.
    SbVec3f lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const SbVec3f& p : boxMesh.points) {
        const SbVec3f w = gamedata::worldPoint(box, p);
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], w[i]);
            hi[i] = std::max(hi[i], w[i]);
        }
    }

    const float room = 3;  // units of free space between every body and every wall at the start
    for (int i = 1; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject& body = *manager.getObject(i);
        if (&body == cameraBody) continue;
        const gamedata::Surface mesh = gamedata::readSurface(
            gamedata::dataPath("meshes/") + GetParam().table->at(static_cast<size_t>(i)).mesh);
        ASSERT_FALSE(mesh.points.empty());
        for (const SbVec3f& p : mesh.points) {
            const SbVec3f w = gamedata::worldPoint(body, p);
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(w[k], lo[k] + room) << "body " << i;
                EXPECT_LE(w[k], hi[k] - room) << "body " << i;
            }
        }
        for (int j = 0; j < i; ++j) {
            if (manager.getObject(j) == cameraBody) continue;
            EXPECT_FALSE(gamedata::touching(body, *manager.getObject(j))) << "bodies " << j << ", " << i;
        }
    }
    // The camera body watches from outside.
    const SbVec3f eye = cameraBody->getPosition();
    EXPECT_TRUE(eye[2] > hi[2] + cameraBody->getRadius());
    EXPECT_FALSE(gamedata::touching(*cameraBody, box));
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryCage, ::testing::ValuesIn(CAGES),
                         [](const ::testing::TestParamInfo<CageCase>& info) { return std::string(info.param.name); });

TEST(Cage, CameraOutsideSeesIntoTheBox)
{
    // The box is one surface wound inwards and drawn with back faces culled (the face set is
    // solid, its corners counter-clockwise): from the camera at (0, 0, 70) the near wall turns
    // its back and is not drawn, while the far wall faces the camera.
    const gamedata::Surface s = gamedata::readSurface(gamedata::dataPath("meshes/Cube.wrl"));
    ASSERT_FALSE(s.triangles.empty());
    const auto* faces = gamedata::findFirst<SoVRMLIndexedFaceSet>(s.root);
    ASSERT_TRUE(faces);
    EXPECT_TRUE(faces->solid.getValue());
    EXPECT_TRUE(faces->ccw.getValue());

    const float scale = 0.1f;
    const SbVec3f eye(0, 0, 70);
    float nearZ = -1e30f, farZ = 1e30f;
    for (const SbVec3f& p : s.points) {
        nearZ = std::max(nearZ, p[2]);
        farZ = std::min(farZ, p[2]);
    }
    int nearSeen = 0, farSeen = 0, nearTriangles = 0, farTriangles = 0;
    for (const auto& t : s.triangles) {
        const SbVec3f a = s.points[t[0]], b = s.points[t[1]], c = s.points[t[2]];
        const SbVec3f normal = (b - a).cross(c - a);
        const bool facesEye = normal.dot(eye - a * scale) > 0;
        if (a[2] == nearZ && b[2] == nearZ && c[2] == nearZ) {
            ++nearTriangles;
            nearSeen += facesEye;
        } else if (a[2] == farZ && b[2] == farZ && c[2] == farZ) {
            ++farTriangles;
            farSeen += facesEye;
        }
    }
    EXPECT_GT(nearTriangles, 0);
    EXPECT_EQ(nearSeen, 0);
    EXPECT_GT(farTriangles, 0);
    EXPECT_EQ(farSeen, farTriangles);
}

}  // namespace
