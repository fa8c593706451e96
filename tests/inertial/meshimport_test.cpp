/*
 * Drives the import of foreign mesh formats from a scratch directory, partly through the whole
 * dialogue and partly by calling importMesh on a ToolState. The good files are checked by their
 * effect: the node written, the bounding box, the exact mass properties and the ray model built
 * later. The bad ones must end with an "Import failed" message and leave nothing behind, whether
 * the header, the library, the memory budget or the importer's limits stopped them. The last test
 * covers the choice between the importer and the tool's own reader, which is made before either of
 * them reads.
 */
#include "tools/inertial/meshimport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/inertial/coinscene.h"
#include "tests/inertial/dialoguerun.h"
#include "tests/inertial/meshformats.h"
#include "tests/inertial/tempdir.h"
#include "tests/inertial/testmeshes.h"
#include "tools/inertial/dialogue.h"
#include "tools/inertial/exactmass.h"
#include "tools/inertial/sampling.h"

namespace inertial {
namespace {

using testing::Mesh;
using testing::objText;
using testing::offText;
using testing::plyText;
using testing::stlBinary;
using testing::stlText;
using testing::nodeOf;
using testing::readFile;

// Two unit cubes, the second placed by its node's matrix 10 units along x.
const char* const kTwoCubes = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_geometries>
    <geometry id="cube">
      <mesh>
        <source id="cube-pos">
          <float_array id="cube-pos-array" count="24">0 0 0 1 0 0 0 1 0 1 1 0 0 0 1 1 0 1 0 1 1 1 1 1</float_array>
          <technique_common>
            <accessor source="#cube-pos-array" count="8" stride="3">
              <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
            </accessor>
          </technique_common>
        </source>
        <vertices id="cube-vtx"><input semantic="POSITION" source="#cube-pos"/></vertices>
        <triangles count="12"><input semantic="VERTEX" source="#cube-vtx" offset="0"/>
          <p>0 2 3 0 3 1 4 5 7 4 7 6 0 1 5 0 5 4 2 6 7 2 7 3 1 3 7 1 7 5 0 4 6 0 6 2</p></triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="a"><instance_geometry url="#cube"/></node>
      <node id="b"><matrix>1 0 0 10 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url="#cube"/></node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
)";

// Runs the whole dialogue on a file of a scratch directory, as the program does.
class Import : public testing::DialogueRun {
protected:
    // Each call starts from a new ToolState, so one case cannot pass on what an earlier one read.
    // The checks afterwards use output_ and errors_ of this run.
    DialogueOutcome run(const std::string& file, const std::string& text,
                        const std::string& precision = "3")
    {
        dir_.write(file, text);
        ToolState state;
        return runOn(state, {file, "0.1", precision}, "");
    }
};

// The VRML box, read by the tool's own reader, is the reference. Each other format has to lead to
// the identical node text, so a difference in points, order or orientation that reaches the node
// shows up here.
TEST_F(Import, TheBoxInEveryFormatGivesTheNodeOfTheVrmlBox)
{
    const Mesh box = testing::boxMesh({4, -1, -1}, {6, 1, 1});
    ASSERT_TRUE(run("box.wrl", testing::vrmlText(box)).saved);
    const std::string expected = nodeOf(readFile(dir_.file("box_NEW.wrl")));
    // An empty reference would let the comparisons below succeed on two empty strings.
    ASSERT_FALSE(expected.empty());
    const struct {
        const char* file;
        std::string text;
    } cases[] = {
        {"ascii.stl", stlText(box)}, {"binary.stl", stlBinary(box)}, {"box.obj", objText(box)},
        {"box.off", offText(box)},   {"box.ply", plyText(box)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const DialogueOutcome outcome = run(c.file, c.text);
        EXPECT_TRUE(outcome.saved) << output_;
        EXPECT_FALSE(outcome.doubt) << errors_;
        // STL has no shared points: it stores 12 * 3 = 36 corners for this box. Reporting 8 points
        // means that equal corners were merged.
        EXPECT_NE(output_.find("\nImported: 1 mesh, 8 points, 12 triangles\nSoubor nacten.\n\n"),
                  std::string::npos)
            << output_;
        // The output name is the input name up to its first dot plus "_NEW.wrl", for example
        // ascii.stl gives ascii_NEW.wrl.
        const std::string name = c.file;
        EXPECT_EQ(nodeOf(readFile(dir_.file(name.substr(0, name.find('.')) + "_NEW.wrl"))),
                  expected);
    }
}

// Reads the written file twice, once with Coin as an independent VRML reader and once with the
// tool itself, so that a mistake shared by the tool's writer and reader is still noticed.
TEST_F(Import, TheNewFileReadsBackInCoinAndInTheTool)
{
    const Mesh box = testing::boxMesh({4, -1, -1}, {6, 1, 1});
    ASSERT_TRUE(run("box.obj", objText(box), "1").saved);
    const testing::CoinScene scene(readFile(dir_.file("box_NEW.wrl")));
    ASSERT_TRUE(scene.read());
    ASSERT_NE(scene.faceSet(), nullptr);
    // Each of the 12 triangles takes three indices and the closing -1: 12 * 4 = 48.
    EXPECT_EQ(scene.faceSet()->coordIndex.getNum(), 48);
    ASSERT_NE(scene.coordinates(), nullptr);
    EXPECT_EQ(scene.coordinates()->point.getNum(), 8);
    ASSERT_NE(scene.first<SoVRMLWorldInfo>(), nullptr);
    EXPECT_EQ(scene.first<SoVRMLWorldInfo>()->info.getNum(), 16);

    // The tool takes it as VRML: closed, moved to its centre, one node.
    ASSERT_TRUE(run("again.wrl", readFile(dir_.file("box_NEW.wrl")), "1").saved);
    // The whole error output is compared, so a warning about the mesh would fail the test as well.
    EXPECT_EQ(errors_, "inertial: wrote again_NEW.wrl\n");
    EXPECT_NE(output_.find("Section CoordIndex: 12 triangles\n"), std::string::npos);
    const std::string again = readFile(dir_.file("again_NEW.wrl"));
    // The first and the last occurrence coincide when there is no second one: running the tool on
    // its own output must not pile up WorldInfo nodes.
    EXPECT_EQ(again.find("WorldInfo"), again.rfind("WorldInfo"));
}

TEST_F(Import, MeshesOfAllNodesAreMergedWithTheirTransforms)
{
    dir_.write("two.dae", kTwoCubes);
    ToolState state;
    std::ostringstream out;
    ASSERT_EQ(importMesh(state, "two.dae", out), ReadResult::Ok) << out.str();
    // The file defines one geometry, but two nodes use it. It is counted once per use, giving 2 *
    // 8 points and 2 * 12 triangles.
    EXPECT_NE(out.str().find("Imported: 2 meshes, 16 points, 24 triangles\n"), std::string::npos);
    EXPECT_EQ(state.boxMin, (Vec3{0, 0, 0}));
    // The second cube covers 10 to 11 along x. Without its node's matrix both cubes would coincide
    // and the box would end at 1.
    EXPECT_EQ(state.boxMax, (Vec3{11, 1, 1}));
    EXPECT_EQ(state.meshTriangles.size(), 3 * 24u);
    const ExactMassProperties exact = exactMassProperties(state.meshPoints, state.meshTriangles);
    EXPECT_NEAR(exact.volume, 2, 1e-12);
    // Equal volumes with centres at 0.5 and 10.5 balance at 5.5.
    EXPECT_NEAR(exact.centre[0], 5.5, 1e-12);
    // Each cube: 1/6 about its own centre, and 5^2 more about the common one.
    EXPECT_NEAR(exact.inertia[1][1], 1.0 / 6 + 25, 1e-9);
}

TEST_F(Import, AnImportAfterAReadKeepsNothingOfTheFileBefore)
{
    const std::string box = testing::vrmlText(testing::boxMesh({4, -1, -1}, {6, 1, 1}));
    const std::string other = testing::vrmlText(testing::boxMesh({0, 0, 0}, {1, 1, 1}));
    // Appends the second file from its first "Shape" on, leaving its header out, so the stream is
    // one VRML text with two shapes.
    std::istringstream two(box + other.substr(other.find("Shape")));
    ToolState state;
    std::ostringstream out;
    ASSERT_EQ(readMesh(state, two, out), ReadResult::Ok) << out.str();
    // These two values must be non-zero before the import, or finding them at 0 afterwards would
    // prove nothing.
    ASSERT_EQ(state.morePointLists, 1u);
    ASSERT_GT(state.pointListStart, 0u);

    dir_.write("two.dae", kTwoCubes);
    ASSERT_EQ(importMesh(state, "two.dae", out), ReadResult::Ok) << out.str();
    EXPECT_TRUE(state.imported);
    EXPECT_EQ(state.morePointLists, 0u);
    EXPECT_EQ(state.pointListStart, 0u);
    EXPECT_EQ(state.pointCount, 16u);
    EXPECT_EQ(state.meshPoints.size(), 3 * 16u);
    EXPECT_EQ(state.meshTriangles.size(), 3 * 24u);
    EXPECT_TRUE(state.triangleVertices.empty());  // made when the mesh is moved
    EXPECT_EQ(state.boxMin, (Vec3{0, 0, 0}));
    EXPECT_EQ(state.boxMax, (Vec3{11, 1, 1}));
    // The ray model is made by the computation, of this mesh alone.
    EXPECT_FALSE(state.rawModel->finalized());
    // The model must hold the 24 imported triangles alone. The 12 of the box read before would
    // make it 36.
    buildRawModel(state);
    EXPECT_EQ(state.rawModel->triangleCount(), 24u);
}

TEST_F(Import, FilesItCannotReadEndWithAMessage)
{
    // The three files fail at different stages: the first has no recognisable header, the second
    // parses but has only a line element, and the third holds a number that overflows even a
    // double.
    const struct {
        const char* file;
        std::string text;
        std::string message;
    } cases[] = {
        {"words.stl", "nothing of a mesh here\n",
         "Import failed: not an STL file: it does not start with \"solid\" (text STL), and its 23"
         " bytes are not the 84 + 50 per triangle that a binary STL takes !!!\n"},
        {"lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n", "Import failed: no triangles !!!\n"},
        {"infinite.obj", "v 0 0 0\nv 1e400 0 0\nv 0 1 0\nf 1 2 3\n",
         "Import failed: \"1e400\" is not a finite number (line 2) !!!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const DialogueOutcome outcome = run(c.file, c.text);
        EXPECT_FALSE(outcome.openPreview);
        EXPECT_EQ(outcome.exitStatus, kExitFailure);
        EXPECT_EQ(output_.substr(output_.size() - c.message.size()), c.message) << output_;
    }
    // Only the inputs are left in the directory, so a failed import has written no _NEW file.
    EXPECT_EQ(dir_.entries(), (std::set<std::string>{"words.stl", "lines.obj", "infinite.obj"}));
}

// Inputs that once hung the importer, crashed it or had it allocate gigabytes: each ends at once
// with a message, the state as it was.
TEST_F(Import, BadHeadersAndImporterFailuresEndWithAMessage)
{
    // Three vertices of 12 bytes and one face with a corner count of 0 take 37 bytes. The 40 NUL
    // bytes appended below therefore satisfy the header, and the file fails later, for want of
    // triangles.
    const std::string binaryPly =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
        "property float y\nproperty float z\nelement face 1\n"
        "property list uchar int vertex_indices\nend_header\n";
    const struct {
        const char* file;
        std::string text;
        std::string message;
    } cases[] = {
        {"cut.ply", "ply\nformat ascii 1.0\n",
         "PLY header not closed: the file ends before \"end_header\""},
        {"nuls.ply", std::string(1 << 20, '\0'), "not a PLY file: it does not start with the line \"ply\""},
        {"huge.ply",
         "ply\nformat ascii 1.0\nelement vertex 2000000000\nproperty float x\nproperty float y\n"
         "property float z\nend_header\n0 0 0\n",
         "PLY header claims more than the file holds: 2000000000 vertex, at least 12000000000 bytes,"
         " but only 6 follow the header"},
        {"huge.off", "OFF\n2000000000 2000000000 0\n0 0 0\n",
         "OFF header claims more than the file holds: 2000000000 vertices and 2000000000 faces, at"
         " least 28000000000 bytes, but the file has 34"},
        // A sound header over NUL bytes (the library's own check aborted it): three points at
        // the origin and a face of no corners.
        {"crash.ply", binaryPly + std::string(40, '\0'), "no triangles"},
        {"short.stl", std::string(80, ' ') + std::string("\x02\0\0\0", 4) + std::string(60, '\0'),
         "not an STL file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.write(c.file, c.text);
        ToolState state;
        std::ostringstream out;
        EXPECT_EQ(importMesh(state, c.file, out), ReadResult::Malformed);
        const std::string said = out.str();
        // 16 is the length of "\nImport failed: ", so the comparison covers that lead and the
        // given start of the message, but not the details after it.
        EXPECT_EQ(said.substr(0, 16 + c.message.size()), "\nImport failed: " + c.message) << said;
        EXPECT_EQ(said.substr(said.size() - 5), " !!!\n");
        // The ray model must not be finalized by a refused import, since the state has to stay
        // open for another file.
        EXPECT_FALSE(state.rawModel->finalized());
    }
}

TEST_F(Import, ABinaryStlOfTwoGigabytesOfZerosIsRefusedBeforeItIsRead)
{
    // Sparse: it takes no room on the disk.
    const std::string file = dir_.write("zeros.stl", "");
    // Extends the empty file to 2147483648 bytes without writing them. The new part reads as
    // zeros, so the header's triangle count is 0 and the size does not match 84 bytes.
    ASSERT_EQ(::truncate(file.c_str(), 2ll << 30), 0);
    ToolState state;
    std::ostringstream out;
    EXPECT_EQ(importMesh(state, "zeros.stl", out), ReadResult::Malformed);
    EXPECT_NE(out.str().find("its 2147483648 bytes are not the 84 + 50 per triangle that a binary"
                             " STL of its header's 0 triangles takes (84 bytes)"),
              std::string::npos)
        << out.str();
}

// A mesh that would need more memory than the tool can use: refused from its header's counts
// or from its size before anything is allocated for it, or, where its text promises less than it
// holds, as soon as the mesh read outgrows the budget; the state is left as it was. With the
// machine's budget the same files are read.
TEST_F(Import, AMeshLargerThanTheMemoryBudgetIsRefusedBeforeOrWhileItIsRead)
{
    // At about 60 bytes a triangle this needs some 120000 bytes, or 0.114 MB, which is well above
    // the 64K set below and far below the budget of a usual machine.
    const Mesh sphere = testing::sphereMesh(1.0f, {0, 0, 0}, 40, 26);  // 2000 triangles
    const std::string before = "Import failed: its 2000 ";
    const std::string whileRead = "Import failed: the mesh outgrows the 0.0625 MB the tool can use";
    // STL binary, PLY and OFF state their counts up front, so the message can give the full need.
    // OBJ and text STL state none, and the excess is noticed only while reading, hence the other
    // message.
    const struct {
        const char* file;
        std::string text;
        std::string message;
    } cases[] = {
        {"sphere.stl", stlBinary(sphere), before + "triangles would need about 0.114 MB"},
        {"sphere.ply", plyText(sphere), before + "faces and 1002 vertices would need about 0.114 MB"},
        {"sphere.off", offText(sphere), before + "faces and 1002 vertices would need about 0.114 MB"},
        {"sphere.obj", objText(sphere), whileRead},
        {"text.stl", stlText(sphere), whileRead},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.write(c.file, c.text);
        ToolState state;
        std::ostringstream out;
        ::setenv("INERTIAL_MEMORY", "64K", 1);
        EXPECT_EQ(importMesh(state, c.file, out), ReadResult::Malformed);
        ::unsetenv("INERTIAL_MEMORY");
        const std::string said = out.str();
        EXPECT_EQ(said.substr(0, 1 + c.message.size()), "\n" + c.message) << said;
        EXPECT_NE(said.find("the 0.0625 MB the tool can use (free memory, ulimit -v,"
                            " INERTIAL_MEMORY)"),
                  std::string::npos)
            << said;
        EXPECT_EQ(said.substr(said.size() - 5), " !!!\n");
        EXPECT_TRUE(state.meshTriangles.empty());
        std::ostringstream again;
        // The same state is used again once the variable is unset. This shows both that the file
        // itself is good and that the refusal left the state fit for use.
        EXPECT_EQ(importMesh(state, c.file, again), ReadResult::Ok) << again.str();
    }
}

TEST_F(Import, TheImporterIsStoppedAtItsLimitsOfTimeAndMemory)
{
    // A scene of 3000 cubes for the library: some 36 000 triangles, which it holds in megabytes.
    std::string many = kTwoCubes;
    std::string nodes;
    // The 3000 nodes join the two already there: 3002 * 12 = 36024 triangles. Each is moved 2
    // units further along x, so the unit cubes among them do not touch.
    for (int i = 0; i < 3000; ++i)
        nodes += "<node><matrix>1 0 0 " + std::to_string(2 * i) +
                 " 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url=\"#cube\"/></node>\n";
    // The new nodes go in front of the closing tag, so they belong to the scene that the file
    // instantiates.
    many.insert(many.find("    </visual_scene>"), nodes);
    dir_.write("big.dae", many);
    // Each case makes one limit impossible to meet and leaves the other generous, so the message
    // shows which of them stopped the importer.
    const struct {
        const char* name;
        ImportLimits limits;
        std::string message;
    } cases[] = {
        {"no time", {0.0, 1ull << 30}, "Import failed: the importer took longer than 0 s !!!\n"},
        {"no memory", {60.0, 1ull << 20}, "Import failed: the importer needed more than 1 MB of memory !!!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState state;
        std::ostringstream out;
        EXPECT_EQ(importMesh(state, "big.dae", out, &c.limits), ReadResult::Malformed);
        EXPECT_EQ(out.str(), "\n" + c.message);
    }
    ToolState state;
    std::ostringstream out;
    // Without limits of its own the call uses the defaults, and the same file is read. The
    // failures above thus come from the limits and not from the scene.
    EXPECT_EQ(importMesh(state, "big.dae", out), ReadResult::Ok) << out.str();
}

TEST_F(Import, VrmlAndUnknownNamesKeepTheToolsReader)
{
    // The extension decides regardless of case, and a dot in a directory name does not confuse it.
    // Content starting with "#VRML" overrides it: such a part.obj stays with the tool's reader.
    const struct {
        const char* file;
        const char* text;
        bool importer;
    } cases[] = {
        {"part.stl", "solid x\nendsolid x\n", true},
        {"PART.OBJ", "v 0 0 0\n", true},
        {"dir.d/part.off", "OFF\n", true},
        {"part.wrl", "solid x\n", false},
        {"part.VRML", "", false},
        {"part.obj", "#VRML V2.0 utf8\n", false},
        {"part", "solid x\n", false},
        {"part.mesh-text", "solid x\n", false},
    };
    std::filesystem::create_directory(dir_.file("dir.d"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        dir_.write(c.file, c.text);
        std::ifstream in(dir_.file(c.file));
        // The decision may look into the stream, but whichever reader is chosen needs it whole, so
        // the position is checked for both answers.
        EXPECT_EQ(importerReads(c.file, in), c.importer);
        EXPECT_EQ(in.tellg(), 0);  // the own reader starts at the beginning
    }
}

}  // namespace
}  // namespace inertial
