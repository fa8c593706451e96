/*
 * Exercises saving a mesh with its computed results: deriving the output name, formatting the
 * result node, taking out nodes left by an earlier run, and writing the finished file. The first
 * three are checked on plain strings. The file tests read a mesh into a ToolState, add results by
 * hand or by computing them, and then call writeAnnotatedMesh with the same input path. That order
 * matters, because the state must still match the file on disk when writing starts, or the write
 * is refused. The last test lets Coin parse the output, so the node is checked as a VRML reader
 * sees it.
 */
#include "tools/inertial/meshwriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>

#include <sstream>

#include "tests/inertial/coinscene.h"
#include "tests/inertial/tempdir.h"
#include "tests/inertial/testmeshes.h"
#include "tools/inertial/meshreader.h"
#include "tools/inertial/sampling.h"

namespace inertial {
namespace {

using testing::TempDir;
using testing::readFile;

TEST(MeshWriter, NewFileNameInsertsBeforeTheFirstDotOfTheFileName)
{
    // Dots in folder names do not count, nor does a dot that opens the file name: ".hidden.wrl"
    // takes the suffix at its very end although a second dot follows. "box.tar.wrl" is split at
    // its first dot, not its last.
    const std::pair<const char*, const char*> cases[] = {
        {"box.wrl", "box_NEW.wrl"},
        {"meshes.old/box.wrl", "meshes.old/box_NEW.wrl"},
        {"./box.wrl", "./box_NEW.wrl"},
        {"/data/a.b/box.tar.wrl", "/data/a.b/box_NEW.tar.wrl"},
        {"box", "box_NEW"},
        {"dir.d/box", "dir.d/box_NEW"},
        {".wrl", ".wrl_NEW"},
        {"meshes/.hidden.wrl", "meshes/.hidden.wrl_NEW"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(newFileName(in), out) << in;
}

TEST(MeshWriter, AnnotationNodeLayout)
{
    // The values cover the number format: six significant digits, so 1234567 becomes 1.23457e+06,
    // and exponents for small values such as 1e-07. The radius is written with a margin of two
    // percent, 2.0 * 1.02 = 2.04.
    const Matrix3 tensor = {Vec3{0.5f, -0.25f, 0}, Vec3{-0.25f, 1, 1e-7f}, Vec3{0, 1e-7f, 2}};
    EXPECT_EQ(annotationNode(tensor, {-1.5f, -1, -2e-5f}, {3, 1234567, 0.0416667f}, 2.0f),
              "WorldInfo {\n"
              "  info\n"
              "  [\n"
              "    0.5 -0.25 0\n"
              "    -0.25 1 1e-07\n"
              "    0 1e-07 2,\n"
              "    -1.5 -1 -2e-05,\n"
              "    3 1.23457e+06 0.0416667,\n"
              "    2.04,\n"
              "  ]\n"
              "  title \"IT&BB\"\n"
              "}\n");
}

TEST(MeshWriter, EarlierAnnotationsAreTakenOutAndNothingElse)
{
    // The numbers in the node play no part here, as the title alone marks it for removal. A node
    // on lines of its own goes together with its line end, while one that shares a line leaves the
    // blanks on both sides, hence the double space in two of the expected texts. A DEF name goes
    // with its node.
    const std::string node = annotationNode({}, {}, {}, 1.0f);
    const struct {
        const char* name;
        std::string text;
        std::string expected;
    } cases[] = {
        {"the tool's own node, with its lines", "Shape {}\n" + node + "# end\n",
         "Shape {}\n# end\n"},
        {"two of them", node + "Shape {}\n" + node, "Shape {}\n"},
        {"named, on one line with others", "Group {} DEF MP WorldInfo { title \"IT&BB\" } Shape {}",
         "Group {}  Shape {}"},
        {"inside a Transform",
         "Transform { children [ WorldInfo { info [ \"1\" ] title \"IT&BB\" } Shape {} ] }",
         "Transform { children [  Shape {} ] }"},
        {"braces and quotes inside its strings",
         "WorldInfo { info [ \"}{ \\\" ]\" ] title \"IT&BB\" }\nShape {}\n", "Shape {}\n"},
        {"another title", "WorldInfo { title \"About\" info [ \"IT&BB\" ] }\n",
         "WorldInfo { title \"About\" info [ \"IT&BB\" ] }\n"},
        {"a title of other case", "WorldInfo { title \"it&bb\" }", "WorldInfo { title \"it&bb\" }"},
        {"in a comment", "# WorldInfo { title \"IT&BB\" }\nShape {}\n",
         "# WorldInfo { title \"IT&BB\" }\nShape {}\n"},
        {"never closed", "Shape {}\nWorldInfo { title \"IT&BB\" info [",
         "Shape {}\nWorldInfo { title \"IT&BB\" info ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutAnnotations(c.text), c.expected);
    }
}

// Deliberately uneven: one CRLF line end among plain ones, two and then three points to a line,
// and no line end after the last comment. The fifth point is used by no face, yet it has to be
// shifted like the others.
const char* const kFixture =
    "#VRML V2.0 utf8\r\n"
    "# made by hand\n"
    "Shape {\n"
    "  geometry IndexedFaceSet {\n"
    "    coord Coordinate {\n"
    "      point [\n"
    "        1 2 3, 2 2 3,\n"
    "        1 3 3, 1 2 4.5, 2.5 3 4\n"
    "      ]\n"
    "    }\n"
    "    coordIndex [ 0 1 2 -1 0 3 1 -1 ]\n"
    "  }\n"
    "}\n"
    "# end";

// A state as the computation leaves it, with round numbers.
ToolState readFixture(const std::string& file)
{
    ToolState state;
    std::istringstream in(readFile(file));
    std::ostringstream report;
    EXPECT_EQ(readMesh(state, in, report), ReadResult::Ok);
    // From here on the results are set by hand. The fractions are exact in binary, so the expected
    // text can be compared byte for byte.
    state.hasMassProperties = true;
    state.centreOfMass = {1, 2, 3};
    state.localCentre = {1, 2, 3};
    state.inertiaTensor = {Vec3{0.5f, 0, 0}, Vec3{0, 0.25f, 0}, Vec3{0, 0, 0.125f}};
    state.boxMin = {-0.5f, -0.5f, -0.5f};
    state.boxMax = {2, 1.5f, 2};
    state.boundingRadius = 2;
    return state;
}

// Each point has the centre (1, 2, 3) subtracted: 2.5 3 4 becomes 1.5 1 1. The list is laid out
// anew, three points to a line, while the CRLF and the face list stay as they were. The tensor and
// the box corners go into the node as the state holds them, without a shift.
const char* const kExpected =
    "#VRML V2.0 utf8\r\n"
    "# made by hand\n"
    "Shape {\n"
    "  geometry IndexedFaceSet {\n"
    "    coord Coordinate {\n"
    "      point [\n"
    "     0 0 0 , 1 0 0 , 0 1 0 ,\n"
    "     0 0 1.5 , 1.5 1 1 ]\n"
    "    }\n"
    "    coordIndex [ 0 1 2 -1 0 3 1 -1 ]\n"
    "  }\n"
    "}\n"
    "# end\n"  // the input's last line had no line end: the node must not join the comment
    "WorldInfo {\n"
    "  info\n"
    "  [\n"
    "    0.5 0 0\n"
    "    0 0.25 0\n"
    "    0 0 0.125,\n"
    "    -0.5 -0.5 -0.5,\n"
    "    2 1.5 2,\n"
    "    2.04,\n"
    "  ]\n"
    "  title \"IT&BB\"\n"
    "}\n";

TEST(MeshWriter, RewritesThePointListAndKeepsEveryOtherByte)
{
    TempDir dir;
    const std::string input = dir.write("mesh.wrl", kFixture);
    const ToolState state = readFixture(input);
    std::ostringstream out;
    ASSERT_TRUE(writeAnnotatedMesh(state, input, out));
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(readFile(dir.file("mesh_NEW.wrl")), kExpected);
    EXPECT_EQ(readFile(input), kFixture);
    // An exact listing also shows up a temporary file left behind.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"mesh.wrl", "mesh_NEW.wrl"}));
}

TEST(MeshWriter, ReplacesALongerEarlierOutputWhole)
{
    TempDir dir;
    const std::string input = dir.write("mesh.wrl", kFixture);
    // Longer than the new output, so writing over it in place without truncating would leave a
    // tail of x characters. The mode 0640 set next must survive the replacement.
    dir.write("mesh_NEW.wrl", std::string(5000, 'x'));
    ::chmod(dir.file("mesh_NEW.wrl").c_str(), 0640);
    const ToolState state = readFixture(input);
    std::ostringstream out;
    ASSERT_TRUE(writeAnnotatedMesh(state, input, out));
    EXPECT_EQ(readFile(dir.file("mesh_NEW.wrl")), kExpected);
    struct stat st;
    ASSERT_EQ(::stat(dir.file("mesh_NEW.wrl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"mesh.wrl", "mesh_NEW.wrl"}));
}

TEST(MeshWriter, WritesNothingWhenItCannot)
{
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"output name taken by a directory", "Nepodarilo se otevrit soubor pro zapis\n"},
        {"input changed since it was read",
         "Vstupni soubor se od nacteni zmenil nebo ho nelze precist.\n"},
        {"input removed since it was read",
         "Vstupni soubor se od nacteni zmenil nebo ho nelze precist.\n"},
        {"results not numbers", "Vysledky vypoctu nejsou platna cisla, soubor se neuklada.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string input = dir.write("mesh.wrl", kFixture);
        // Read before the case does its damage, so the state describes the original file.
        ToolState state = readFixture(input);
        const std::string name = c.name;
        if (name == "output name taken by a directory") {
            std::filesystem::create_directory(dir.file("mesh_NEW.wrl"));
        } else if (name == "input changed since it was read") {
            // Still holds a point list, but with five numbers where the state was read from
            // fifteen.
            dir.write("mesh.wrl", "point [ 1 2 3, 4 5 ]");
        } else if (name == "input removed since it was read") {
            std::filesystem::remove(input);
        } else {
            // One bad entry among otherwise valid results is enough to refuse the file.
            state.inertiaTensor[1][1] = std::nanf("");
        }
        // Taken after the damage, so the directory made or the input removed by the case is
        // already counted.
        const std::set<std::string> before = dir.entries();
        std::ostringstream out;
        EXPECT_FALSE(writeAnnotatedMesh(state, input, out));
        EXPECT_EQ(out.str(), c.message);
        EXPECT_EQ(dir.entries(), before);  // no output, no temporary left behind
    }
}

TEST(MeshWriter, OutputOfThePipelineFormatReadsBackInCoin)
{
    // The form the data pipeline writes: commas between points and between
    // vertex numbers, faces closed by -1.
    const testing::Mesh mesh = testing::boxMesh({4, -1, -1}, {6, 1, 1});
    TempDir dir;
    const std::string input = dir.write("box.wrl", testing::vrmlText(mesh));
    ToolState state;
    {
        std::istringstream in(readFile(input));
        std::ostringstream report;
        ASSERT_EQ(readMesh(state, in, report), ReadResult::Ok);
    }
    state.step = 0.1f;
    state.precision = 3;
    std::ostringstream out;
    // Has to come before writing, since it supplies the centre that is subtracted from the points.
    // This box is centred on x = 5, so a missing shift would show in the coordinates.
    ASSERT_TRUE(computeMassProperties(state, out));
    ASSERT_TRUE(writeAnnotatedMesh(state, input, out));

    const testing::CoinScene scene(readFile(dir.file("box_NEW.wrl")));
    ASSERT_TRUE(scene.read());
    const auto* info = scene.first<SoVRMLWorldInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(std::string(info->title.getValue().getString()), "IT&BB");
    // The numbers are unquoted, and each is read as an entry of its own: 9 for the tensor, 3 for
    // each box corner and 1 for the radius. Hence 8 is the last tensor entry, 9 the first of
    // boxMin, 14 the last of boxMax and 15 the radius.
    ASSERT_EQ(info->info.getNum(), 16);
    // Entries as the simulation converts them (atof): a trailing comma is ignored.
    EXPECT_NEAR(std::atof(info->info[0].getString()), state.inertiaTensor[0][0], 1e-5);
    EXPECT_NEAR(std::atof(info->info[8].getString()), state.inertiaTensor[2][2], 1e-5);
    EXPECT_NEAR(std::atof(info->info[9].getString()), state.boxMin[0], 1e-5);
    EXPECT_NEAR(std::atof(info->info[14].getString()), state.boxMax[2], 1e-5);
    EXPECT_NEAR(std::atof(info->info[15].getString()), state.boundingRadius * 1.02, 1e-5);

    const SoVRMLIndexedFaceSet* faces = scene.faceSet();
    ASSERT_NE(faces, nullptr);
    // 12 triangles, each with three vertex numbers and a closing -1.
    EXPECT_EQ(faces->coordIndex.getNum(), 48);
    const SoVRMLCoordinate* coord = scene.coordinates();
    ASSERT_NE(coord, nullptr);
    ASSERT_EQ(coord->point.getNum(), 8);
    // Compared index by index, because the face list is kept as it was and stays valid only if the
    // points keep their order.
    for (int p = 0; p < 8; ++p)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(coord->point[p][k], mesh.points[3 * p + k] - state.centreOfMass[k], 1e-5);
}

}  // namespace
}  // namespace inertial
