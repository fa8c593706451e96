// Bodies of one drawn mesh drawn together: which bodies a batch takes, and that the scene keeps
// every body exactly once, drawn either through its graph in the root or by the batch.
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "meshfixture.h"

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoSeparator.h>
#include <gtest/gtest.h>

#include <string>

namespace {

SoSeparator* readShape(const std::string& vrml)
{
    SoInput input;
    input.setBuffer(vrml.data(), vrml.size());
    SoSeparator* shape = SoDB::readAll(&input);
    shape->ref();
    return shape;
}

// The cube of the fixtures, lit: a VRML shape without a material is drawn unlit, and a batch
// takes lit meshes only.
std::string litCube()
{
    std::string vrml = fixture::cubeShape();
    const std::string plain = "Shape { geometry";
    return vrml.replace(vrml.find(plain), plain.size(), "Shape { appearance Appearance { material Material { } } geometry");
}

const std::string UNLIT = fixture::cubeShape();
const std::string TEXTURED =
    "#VRML V2.0 utf8\n"
    "Shape { appearance Appearance { texture PixelTexture { image 1 1 3 0xff0000 } }\n"
    "  geometry Box { } }\n";
const std::string SEE_THROUGH =
    "#VRML V2.0 utf8\n"
    "Shape { appearance Appearance { material Material { transparency 0.5 } } geometry Box { } }\n";

class BatchTest : public ::testing::Test
{
protected:
    void TearDown() override { manager.deleteAllObjects(); }

    // `count` bodies wearing `shape`, in a row along x; `extra` puts a cube of their own under
    // their graphs.
    void addBodies(SoSeparator* shape, int count, bool extra = false)
    {
        for (int i = 0; i < count; ++i) {
            auto* body = new SceneGraphObject;
            body->setPosition(static_cast<float>(manager.getObjectCount()) * 3, 0, 0);
            body->attachShape(shape, DISPLAY_SHAPE, false);
            if (extra) body->getGraph()->addChild(new SoCube);
            manager.addObject(body);
        }
    }
    // Bodies whose graph is in the root.
    int inRoot() const
    {
        int n = 0;
        for (int i = 0; i < manager.getObjectCount(); ++i)
            n += manager.getRoot()->findChild(manager.getObject(i)->getGraph()) >= 0;
        return n;
    }
    int together() const
    {
        int n = 0;
        for (int i = 0; i < manager.getObjectCount(); ++i) n += manager.drawnTogether(manager.getObject(i));
        return n;
    }

    SGOManager manager;
};

TEST_F(BatchTest, ABatchFormsAtTheMinimumAndEveryBodyIsDrawnOnce)
{
    SoSeparator* cube = readShape(litCube());
    SoSeparator* other = readShape(litCube());
    manager.drawSharedMeshesTogether(4);
    addBodies(cube, 3);
    addBodies(other, 2);
    EXPECT_EQ(together(), 0);
    EXPECT_EQ(inRoot(), 5);
    addBodies(cube, 1);  // the fourth wearer of the first mesh: its batch forms
    EXPECT_EQ(together(), 4);
    EXPECT_EQ(inRoot(), 2);
    addBodies(cube, 2);
    EXPECT_EQ(together(), 6);
    EXPECT_EQ(inRoot(), 2);

    manager.deleteObjectAt(2);  // a batched body
    manager.deleteObjectAt(3);  // one wearing the other mesh
    EXPECT_EQ(together(), 5);
    EXPECT_EQ(inRoot(), 1);
    EXPECT_EQ(manager.getRoot()->getNumChildren(), 2) << "the batches' node and one graph";
    manager.deleteAllObjects();
    EXPECT_EQ(manager.getRoot()->getNumChildren(), 1);
    cube->unref();
    other->unref();
}

TEST_F(BatchTest, OnlyPlainOpaqueMeshesUnderPlainGraphsAreBatched)
{
    manager.drawSharedMeshesTogether(2);
    const struct
    {
        const char* what;
        std::string vrml;
        bool extraChild;
        int together;
    } cases[] = {
        {"lit cube", litCube(), false, 3},
        {"unlit cube", UNLIT, false, 0},
        {"textured", TEXTURED, false, 0},
        {"see-through", SEE_THROUGH, false, 0},
        {"something else under the graph", litCube(), true, 0},
    };
    for (const auto& c : cases) {
        SoSeparator* shape = readShape(c.vrml);
        addBodies(shape, 3, c.extraChild);
        EXPECT_EQ(together(), c.together) << c.what;
        EXPECT_EQ(inRoot() + together(), 3) << c.what;
        manager.deleteAllObjects();
        shape->unref();
    }
}

TEST_F(BatchTest, TheSceneBoxHoldsTheBatchedBodies)
{
    SoSeparator* cube = readShape(litCube());
    manager.drawSharedMeshesTogether(2);
    addBodies(cube, 3);  // cubes of edge 2 at x = 0, 3, 6
    ASSERT_EQ(together(), 3);
    SoGetBoundingBoxAction box(SbViewportRegion(100, 100));
    box.apply(manager.getRoot());
    const SbBox3f b = box.getBoundingBox();
    EXPECT_NEAR(b.getMin()[0], -1, 1e-4);
    EXPECT_NEAR(b.getMax()[0], 7, 1e-4);
    EXPECT_NEAR(b.getMax()[1], 1, 1e-4);
    manager.deleteAllObjects();
    cube->unref();
}

TEST_F(BatchTest, WithoutAMinimumEveryBodyKeepsItsGraph)
{
    SoSeparator* cube = readShape(litCube());
    addBodies(cube, 40);
    EXPECT_EQ(together(), 0);
    EXPECT_EQ(inRoot(), 40);
    EXPECT_EQ(manager.getRoot()->getNumChildren(), 40);
    manager.deleteAllObjects();
    cube->unref();
}

}  // namespace
