// Scene nodes, mesh loading, the mass-property annotation and the inverse inertia.
#include "engine/massproperties.h"
#include "engine/scenegraphobject.h"
#include "meshfixture.h"
#include "nodeplacement.h"

#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/sensors/SoFieldSensor.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using fixture::TempFile;

namespace {

void expectBlock(const SbMatrix& m, const float expected[3][3], float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], tolerance) << "element " << i << "," << j;
}

TEST(SceneGraphObject, DefaultsAndSceneNodes)
{
    SceneGraphObject obj;
    EXPECT_EQ(obj.getBoundsTest(), 2);
    EXPECT_EQ(obj.getContactTest(), 1);
    EXPECT_EQ(obj.getKind(), 5);
    EXPECT_FLOAT_EQ(obj.getMass(), 10);
    ASSERT_NE(obj.getGraph(), nullptr);
    EXPECT_EQ(obj.getGraph()->getNumChildren(), 1);
    EXPECT_EQ(obj.getGraph()->getChild(0), obj.getTransform());
    EXPECT_EQ(obj.getCollisionShape(), nullptr);
    // Until the first integration the transform shows the identity, whatever the pose says.
    obj.setPosition(5, 6, 7);
    EXPECT_TRUE(obj.getTransform()->matrix.getValue().equals(SbMatrix::identity(), 0));
    obj.updateTransform();
    EXPECT_EQ(obj.getTransform()->matrix.getValue()[3][0], 5);
}

TEST(SceneGraphObject, LoadMeshUsage)
{
    TempFile first(fixture::cubeShape());
    TempFile second(fixture::cubeShape());
    SceneGraphObject obj;
    EXPECT_TRUE(obj.loadMesh("/nonexistent/file.wrl", 0, true));  // usage 0 opens nothing
    EXPECT_FALSE(obj.loadMesh("/nonexistent/file.wrl", 3, true));
    EXPECT_EQ(obj.getGraph()->getNumChildren(), 1);

    ASSERT_TRUE(obj.loadMesh(first.name(), 3, true));
    SoSeparator* shape = obj.getCollisionShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(obj.getGraph()->getChild(1), shape);  // one graph drawn and used for collisions
    // The object's graph and its collision reference hold the shape.
    EXPECT_EQ(shape->getRefCount(), 2);

    ASSERT_TRUE(obj.loadMesh(second.name(), DISPLAY_SHAPE, true));
    EXPECT_EQ(obj.getGraph()->getNumChildren(), 2);  // the old display mesh left the graph
    EXPECT_NE(obj.getGraph()->getChild(1), shape);
    EXPECT_EQ(obj.getCollisionShape(), shape);
    EXPECT_EQ(shape->getRefCount(), 1);
}

// Bodies read from one file share one collision mesh and tree; a body of other triangles has
// its own, and a body given a new mesh lets go of the old one.
TEST(SceneGraphObject, BodiesOfTheSameTrianglesShareOneCollisionMesh)
{
    TempFile cube(fixture::cubeShape());
    TempFile copy(fixture::cubeShape());  // another file, the same triangles
    SceneGraphObject a, b, c, other;
    ASSERT_TRUE(a.loadMesh(cube.name(), COLLISION_SHAPE, true));
    ASSERT_TRUE(b.loadMesh(cube.name(), COLLISION_SHAPE, true));
    ASSERT_TRUE(c.loadMesh(copy.name(), COLLISION_SHAPE, true));
    EXPECT_EQ(&a.getCollisionMesh(), &b.getCollisionMesh());
    EXPECT_EQ(&a.getCollisionMesh(), &c.getCollisionMesh());
    EXPECT_EQ(a.getCollisionTriangles().size(), 36u);
    // Its eight corners once each, every one of them a corner of the triangles.
    ASSERT_EQ(a.getCollisionCorners().size(), 8u);
    for (const SbVec3f& corner : a.getCollisionCorners())
        EXPECT_NE(std::find(a.getCollisionTriangles().begin(), a.getCollisionTriangles().end(), corner),
                  a.getCollisionTriangles().end());
    EXPECT_FALSE(a.getCollisionTree().empty());
    EXPECT_NE(a.getSerial(), b.getSerial());  // kept work is still told apart by body

    c.setScale(2, 2, 2);  // the scale places the mesh; the triangles stay the file's
    ASSERT_TRUE(c.loadMesh(copy.name(), COLLISION_SHAPE, true));
    EXPECT_EQ(&a.getCollisionMesh(), &c.getCollisionMesh());

    // Other triangles: the cube with one corner moved.
    std::string moved = fixture::cubeShape();
    moved.replace(moved.find("1 1 1"), 5, "1 1 2");
    TempFile changed(moved);
    ASSERT_TRUE(other.loadMesh(changed.name(), COLLISION_SHAPE, true));
    EXPECT_NE(&a.getCollisionMesh(), &other.getCollisionMesh());
    b.attachShape(nullptr, COLLISION_SHAPE, false);
    EXPECT_TRUE(b.getCollisionTriangles().empty());
    EXPECT_EQ(a.getCollisionTriangles().size(), 36u);
}

// Names come from outside (tunnel files, the command line): a '%' in one must reach no format
// string of Coin's, whether the file is missing or is a directory.
TEST(SceneGraphObject, MeshFilesThatCannotBeOpenedAreRefusedWhateverTheirNames)
{
    char folder[] = "/tmp/voidrun-meshname-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string directory = std::string(folder) + "/D%s%s%s%s%s%n.wrl";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    const std::string missing = std::string(folder) + "/K%s%s%s%s%s%s%n.wrl";
    for (const std::string& name : {missing, directory, std::string("%s%s%s%s%s%s%n.wrl")}) {
        SceneGraphObject obj;
        EXPECT_FALSE(obj.loadMesh(name.c_str(), COLLISION_SHAPE, true)) << name;
        EXPECT_EQ(obj.getCollisionShape(), nullptr);
    }
    ::rmdir(directory.c_str());
    ::rmdir(folder);
}

TEST(SceneGraphObject, FileThatDoesNotParseChangesNothing)
{
    TempFile broken("#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [ 1 2");
    SceneGraphObject obj;
    EXPECT_FALSE(obj.loadMesh(broken.name(), 3, true));
    EXPECT_EQ(obj.getGraph()->getNumChildren(), 1);
    EXPECT_EQ(obj.getCollisionShape(), nullptr);
}

TEST(SceneGraphObject, MeshesWhoseFacesIndexBeyondTheirListsAreRefused)
{
    const std::string head = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                             "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
    const struct { const char* name; std::string body; bool accepted; } cases[] = {
        {"well formed", "  coordIndex [ 0, 1, 2, -1 ] } }\n", true},
        {"point beyond the list", "  coordIndex [ 0, 1, 66667, -1 ] } }\n", false},
        {"negative point", "  coordIndex [ 0, -2, 1, -1 ] } }\n", false},
        {"empty faces", "  coordIndex [ -1, -1 ] } }\n", false},
        {"two corners", "  coordIndex [ 0, 1, -1, 0, 1, 2 ] } }\n", false},
        {"too few normals", "  normal Normal { vector [ 0 0 1 ] }\n  coordIndex [ 0, 1, 2, -1 ] } }\n", false},
        {"normal per face", "  normal Normal { vector [ 0 0 1 ] }\n  normalPerVertex FALSE\n"
                            "  coordIndex [ 0, 1, 2, -1 ] } }\n", true},
        {"faces in the wrong field", "  coordIndex [ 0, 1, 2, -1 ] }\n"
                                     "  appearance IndexedFaceSet { } }\n", false},
        {"colour index beyond", "  color Color { color [ 1 0 0 ] }\n  colorIndex [ 0, 0, 3, -1 ]\n"
                                "  coordIndex [ 0, 1, 2, -1 ] } }\n", false},
    };
    for (const auto& c : cases) {
        TempFile file(head + c.body);
        SceneGraphObject obj;
        testing::internal::CaptureStderr();
        EXPECT_EQ(obj.loadMesh(file.name(), 3, true), c.accepted) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(obj.getCollisionShape() != nullptr, c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_NE(err.find("is not used: "), std::string::npos) << c.name << ": " << err;
        }
    }
}

struct AnnotationCase
{
    const char* name;
    std::string text;
    bool read;
};

TEST(SceneGraphObject, AnnotationReaderCases)
{
    using fixture::worldInfo;
    const std::string rows = fixture::standardRows();
    const AnnotationCase cases[] = {
        {"plain", worldInfo("IT&BB", rows), true},
        {"no node", "", false},
        {"other title first", worldInfo("notes", "    1\n") + worldInfo("IT&BB", rows), false},
        {"title case matters", worldInfo("it&bb", rows), false},
        {"fifteen entries", worldInfo("IT&BB", "    1 0 0\n    0 2 0\n    0 0 3,\n    -1 -2 -3,\n    1 2 3,\n"), false},
        {"seventeen entries", worldInfo("IT&BB", rows + "    5,\n"), false},
        {"inside a Transform", "Transform { children [ " + worldInfo("IT&BB", rows) + " ] }\n", true},
        {"not a number", worldInfo("IT&BB", "    1 0 0\n    0 nan 0\n    0 0 3,\n    -1 -2 -3,\n    1 2 3,\n    4,\n"), false},
        {"beyond a float", worldInfo("IT&BB", "    1 0 0\n    0 2 0\n    0 0 3,\n    -1 -2 -3,\n    1 2 3,\n    1e99,\n"), false},
        {"first of two is used", worldInfo("IT&BB", rows) + worldInfo("IT&BB", "    9 0 0\n    0 9 0\n    0 0 9,\n    -9 -9 -9,\n    9 9 9,\n    9,\n"), true},
    };
    for (const AnnotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file(fixture::cubeShape() + c.text);
        SceneGraphObject obj;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(obj.loadMesh(file.name(), 3, true));
        testing::internal::GetCapturedStderr();
        if (c.read) {
            EXPECT_FLOAT_EQ(obj.getInertia()[1][1], 2);
            EXPECT_FLOAT_EQ(obj.getBound(0), -1);
            EXPECT_FLOAT_EQ(obj.getBound(5), 3);
            EXPECT_FLOAT_EQ(obj.getRegionBound(4), 2);
            EXPECT_FLOAT_EQ(obj.getRadius(), 4);  // "4," reads as 4
            EXPECT_FLOAT_EQ(obj.getRegionRadius(), 4);
        } else {
            EXPECT_FLOAT_EQ(obj.getInertia()[1][1], 100);
            EXPECT_FLOAT_EQ(obj.getBound(5), 1);
            EXPECT_FLOAT_EQ(obj.getRadius(), 1);
        }
    }
}

TEST(SceneGraphObject, ScaleBeforeLoadingScalesBoundsAndInertia)
{
    TempFile file(fixture::cubeShape() + fixture::worldInfo("IT&BB", fixture::standardRows()));
    SceneGraphObject obj;
    obj.setScale(2, 2, 2);
    ASSERT_TRUE(obj.loadMesh(file.name(), 3, true));
    EXPECT_FLOAT_EQ(obj.getBound(0), -2);
    EXPECT_FLOAT_EQ(obj.getBound(5), 6);
    EXPECT_FLOAT_EQ(obj.getRadius(), 8);
    // A tensor per unit mass goes with the square of the length: the body twice the size turns
    // four times as hard.
    EXPECT_FLOAT_EQ(obj.getInertia()[2][2], 12);
    EXPECT_FLOAT_EQ(obj.getInverseInertia()[2][2], 1 / (12.0f * obj.getMass()));
    // Scaling afterwards changes the picture only.
    obj.setScale(1, 1, 1);
    EXPECT_FLOAT_EQ(obj.getRadius(), 8);
    EXPECT_FLOAT_EQ(obj.getInertia()[2][2], 12);
}

// The transform node is written only when the placement changes: a body that stays where it is
// (a static one, every step) does not notify the scene graph again, and the node holds the
// body's placement also after someone else wrote into it.
TEST(SceneGraphObject, TransformNodeWrittenOnlyWhenThePlacementChanges)
{
    SceneGraphObject obj;
    obj.setPosition(1, 2, 3);
    obj.integrate(0, 0);
    int notified = 0;
    SoFieldSensor sensor([](void* count, SoSensor*) { ++*static_cast<int*>(count); }, &notified);
    sensor.setPriority(0);  // triggered at once, on every notification
    sensor.attach(&obj.getTransform()->matrix);
    const struct { const char* name; void (*change)(SceneGraphObject&); int notifications; } cases[] = {
        {"unchanged", [](SceneGraphObject&) {}, 0},
        {"static", [](SceneGraphObject& o) { o.setStatic(true); }, 0},
        {"moved", [](SceneGraphObject& o) { o.setPosition(1, 2, 4); }, 1},
        {"turned", [](SceneGraphObject& o) { o.setOrientation(SbVec3f(0, 1, 0), 0.5f); }, 1},
        {"node overwritten", [](SceneGraphObject& o) { o.getTransform()->matrix.setValue(SbMatrix::identity()); }, 2},
        {"position of −0", [](SceneGraphObject& o) { o.setPosition(-0.0f, 0, 0); }, 1},
        {"position of +0", [](SceneGraphObject& o) { o.setPosition(0, 0, 0); }, 1},
    };
    for (const auto& c : cases) {
        notified = 0;
        c.change(obj);
        obj.integrate(0, 0);
        EXPECT_EQ(notified, c.notifications) << c.name;
        EXPECT_TRUE(nodeHoldsPlacement(obj)) << c.name;
    }
    sensor.detach();
}

TEST(InverseInertia, DefaultBody)
{
    SceneGraphObject obj;  // mass 10, tensor 100 per unit mass on the diagonal
    const float expected[3][3] = {{0.001f, 0, 0}, {0, 0.001f, 0}, {0, 0, 0.001f}};
    expectBlock(obj.getInverseInertia(), expected, 1e-9f);
    EXPECT_FLOAT_EQ(obj.getInverseInertia()[3][3], 1);
}

TEST(InverseInertia, IsTheMatrixInverseOfMassTimesTensor)
{
    // A sampled tensor with small off-diagonal entries: the inverse must stay tame.
    TempFile file(fixture::cubeShape() +
                  fixture::worldInfo("IT&BB", "    2 -0.01 0.002\n    -0.01 3 0.0001\n    0.002 0.0001 4,\n"
                                              "    -1 -1 -1,\n    1 1 1,\n    2,\n"));
    SceneGraphObject obj;
    obj.setMass(5);
    ASSERT_TRUE(obj.loadMesh(file.name(), 3, true));
    const SbMatrix body = obj.getInertia();
    const SbMatrix inv = obj.getInverseInertia();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += 5.0 * body[i][k] * inv[k][j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-6);
        }
    // A new mass rescales the inverse.
    obj.setMass(10);
    EXPECT_NEAR(obj.getInverseInertia()[0][0], inv[0][0] / 2, 1e-7);
}

TEST(InverseInertia, AMasslessBodyTakesNoRotationalResponse)
{
    const float zero[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    SceneGraphObject massless;
    massless.setMass(0);
    expectBlock(massless.getInverseInertia(), zero, 0);
}

TEST(MassProperties, PrincipalMomentsOfATurnedTensor)
{
    // diag(1, 2, 4) turned by a quarter turn about z and an eighth about x.
    const double c = std::sqrt(0.5);
    const double R[3][3] = {{0, -1, 0}, {c, 0, -c}, {c, 0, c}};
    const double d[3] = {1, 2, 4};
    double t[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            t[i][j] = 0;
            for (int k = 0; k < 3; ++k) t[i][j] += R[i][k] * d[k] * R[j][k];
        }
    double m[3];
    principalMoments(t, m);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], d[k], 1e-12);
}

// What cannot be a body's mass properties is refused; what sampling gives is kept.
TEST(MassProperties, PossibleAndImpossible)
{
    const struct { const char* name; float tensor[9]; float mass; const char* problem; } cases[] = {
        {"cube", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 10, ""},
        {"turned rod", {2.5f, -1.5f, 0, -1.5f, 2.5f, 0, 0, 0, 4}, 1, ""},
        {"thin plate", {1, 0, 0, 0, 1, 0, 0, 0, 2}, 1, ""},
        {"sampled plate, 2 % over", {1, 0, 0, 0, 1, 0, 0, 0, 2.04f}, 1, ""},
        {"sampled, nearly symmetric", {2, 0.01f, 0, 0.0105f, 2, 0, 0, 0, 3}, 1, ""},
        {"negated", {-1, 0, 0, 0, -2, 0, 0, 0, -2.5f}, 1, "not positive definite"},
        {"zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, "is zero"},
        {"singular", {1, 0, 0, 0, 0, 0, 0, 0, 1}, 1, "not positive definite"},
        {"one negative moment", {1, 0, 0, 0, -0.5f, 0, 0, 0, 1}, 1, "not positive definite"},
        {"triangle inequality", {1, 0, 0, 0, 1, 0, 0, 0, 5}, 1, "triangle inequality"},
        {"turned, triangle inequality", {3, 2, 0, 2, 3, 0, 0, 0, 0.5f}, 1, "triangle inequality"},
        {"not symmetric", {2, 1, 0, 0, 2, 0, 0, 0, 3}, 1, "not symmetric"},
        {"no mass", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, "mass 0 is not positive"},
        {"negative mass", {1, 0, 0, 0, 1, 0, 0, 0, 1}, -5, "mass -5 is not positive"},
    };
    for (const auto& c : cases) {
        std::string problem;
        const bool possible = massPropertiesPossible(c.tensor, c.mass, problem);
        EXPECT_EQ(possible, *c.problem == 0) << c.name << ": " << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
}

// Read from a file, such a node is ignored with a line that names the file; the body keeps the
// mass properties it had.
TEST(MassProperties, AnImpossibleNodeIsIgnoredWithTheFileNamed)
{
    TempFile file(fixture::cubeShape() +
                  fixture::worldInfo("IT&BB", "    -1 0 0\n    0 -1 0\n    0 0 -1,\n    -1 -1 -1,\n    1 1 1,\n    2,\n"));
    SceneGraphObject obj;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(obj.loadMesh(file.name(), 3, true));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string(file.name()) + ": the inertia tensor is not positive definite"), std::string::npos) << err;
    EXPECT_NE(err.find("the mass-property node is ignored"), std::string::npos) << err;
    EXPECT_FLOAT_EQ(obj.getInertia()[0][0], 100);
    EXPECT_FLOAT_EQ(obj.getRadius(), 1);
}

TEST(SceneGraphObject, SecondConstructorReadsBothFiles)
{
    TempFile display(fixture::cubeShape());
    TempFile collision(fixture::cubeShape() + fixture::worldInfo("IT&BB", fixture::standardRows()));
    SceneGraphObject obj(display.name(), collision.name(), SbVec3f(1, 2, 3), SbVec3f(4, 5, 6), 7, 8);
    EXPECT_EQ(obj.getPosition(), SbVec3f(1, 2, 3));
    EXPECT_EQ(obj.getVelocity(), SbVec3f(4, 5, 6));
    EXPECT_FLOAT_EQ(obj.getMass(), 8);
    EXPECT_FLOAT_EQ(obj.getRadius(), 4);  // the collision mesh's annotation stays in force
    EXPECT_NE(obj.getCollisionShape(), nullptr);
    EXPECT_EQ(obj.getGraph()->getNumChildren(), 2);
}

}  // namespace
