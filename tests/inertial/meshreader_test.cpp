/*
 * Runs readMesh on VRML text held in strings and checks its three results together: the return
 * value, the report and the ToolState. Accepted texts show which spellings of the point and face
 * lists are understood and how polygons become triangles. Refused texts show the message that ends
 * the report and that the state keeps its initial values. The helper read makes the streams, while
 * the caller owns the state, so a test can inspect it after the call.
 */
#include "tools/inertial/meshreader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace inertial {
namespace {

// Pairs the return value with the report text, so that a failed check on the first can print the
// second.
struct Read {
    ReadResult result;
    std::string report;
};

// The state is filled in place and must outlive the call; the streams end with it.
Read read(ToolState& state, const std::string& text)
{
    std::istringstream in(text);
    std::ostringstream out;
    const ReadResult result = readMesh(state, in, out);
    return {result, out.str()};
}

// The triangles read, as vertex coordinates of their corners.
std::vector<float> cornersOf(const std::vector<std::array<float, 3>>& points,
                             std::initializer_list<int> corners)
{
    // Copies the three coordinates of each corner in turn, giving 9 floats per triangle. The order
    // of the corners is kept, so a changed winding makes the comparison fail.
    std::vector<float> out;
    for (int c : corners) out.insert(out.end(), points[c].begin(), points[c].end());
    return out;
}

TEST(MeshReader, ReportsSectionsAndFillsTheState)
{
    ToolState state;
    const std::string text =
        "#VRML V2.0 utf8\n"
        "Shape { geometry IndexedFaceSet {\n"
        "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }\n"
        "  coordIndex [ 0, 2, 1, -1, 0, 1, 3, -1, 0, 3, 2, -1, 1, 2, 3, -1 ]\n"
        "} }\n";
    const Read r = read(state, text);
    ASSERT_EQ(r.result, ReadResult::Ok);
    EXPECT_EQ(r.report,
              "\n"
              "Section Coordinate\n"
              "  Section Point: 4 points\n"
              "Section CoordIndex: 4 triangles\n"
              "Soubor nacten.\n"
              "\n");
    EXPECT_EQ(state.boxMin, (Vec3{0, 0, 0}));
    EXPECT_EQ(state.boxMax, (Vec3{1, 1, 1}));
    EXPECT_EQ(state.pointCount, 4u);
    // "point [" has 7 characters, so pointListStart is the offset just behind the bracket, and the
    // eighth character compared is the space found there.
    EXPECT_EQ(text.substr(state.pointListStart - 7, 8), "point [ ");
    const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The same four triangles are kept in two forms, as corner coordinates here and as indices
    // into the points below. Both must follow the order of the file.
    EXPECT_EQ(state.triangleVertices, cornersOf(p, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    EXPECT_EQ(state.meshTriangles, (std::vector<std::uint32_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
}

struct ReaderCase {
    const char* name;
    std::string text;
    std::vector<float> triangles;  // expected corners, or empty to check only the count
    std::size_t points;
    std::size_t triangleCount;
};

TEST(MeshReader, ReadsTheWaysModellersWriteLists)
{
    // The five points that most cases spell out in their own text. The expected corners are looked
    // up here, so the two have to agree.
    const std::vector<std::array<float, 3>> p = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                 {0, 0, 1}};
    // A face of n corners is fanned from its first one into n - 2 triangles: 0 1 2 3 gives 0 1 2
    // and 0 2 3. A face with one or two corners, or none between two terminators, gives nothing
    // and must not disturb the faces that follow it. The end of the list closes the last face just
    // as -1 does.
    const ReaderCase cases[] = {
        {"commas glued to numbers",
         "Coordinate { point [0 0 0,1 0 0,1 1 0,0 1 0,0 0 1] }\ncoordIndex [0,1,2,-1,0,2,3,-1]",
         cornersOf(p, {0, 1, 2, 0, 2, 3}), 5, 2},
        {"brackets glued to keywords and numbers",
         "Coordinate { point[ 0 0 0 1 0 0 1 1 0 0 1 0 0 0 1]}\ncoordIndex[0 1 2 -1 0 2 3 -1]",
         cornersOf(p, {0, 1, 2, 0, 2, 3}), 5, 2},
        {"a quad is fanned and does not shift the next face",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0, 1, 2, 3, -1, 4, 1, 0, -1 ]",
         cornersOf(p, {0, 1, 2, 0, 2, 3, 4, 1, 0}), 5, 3},
        {"a pentagon gives three triangles",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0 1 2 3 4 -1 ]",
         cornersOf(p, {0, 1, 2, 0, 2, 3, 0, 3, 4}), 5, 3},
        {"faces of fewer than three corners are skipped",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0 1 -1 -1 4 -1 1 2 3 -1 ]",
         cornersOf(p, {1, 2, 3}), 5, 1},
        {"the last face needs no terminator",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0 1 2 -1 0 2 3 ]",
         cornersOf(p, {0, 1, 2, 0, 2, 3}), 5, 2},
        {"vertex numbers with a fraction are truncated",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0.9 1.2 2.7 -1 ]",
         cornersOf(p, {0, 1, 2}), 5, 1},
        {"only the first point list and the first face list after it",
         "Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 0 1 ] }\n"
         "coordIndex [ 0 1 2 -1 ]\n"
         "Coordinate { point [ 9 9 9, 8 8 8, 7 7 7 ] }\n"
         "coordIndex [ 0 1 2 -1 2 1 0 -1 ]",
         cornersOf(p, {0, 1, 2}), 5, 1},
        {"numbers in exponent form and with signs",
         "Coordinate { point [ 0e0 -0 +0, 1E0 0 0, 1 1.0e+0 0 ] }\ncoordIndex [ 0 1 2 ]",
         cornersOf(p, {0, 1, 2}), 3, 1},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState state;
        const Read r = read(state, c.text);
        ASSERT_EQ(r.result, ReadResult::Ok) << r.report;
        EXPECT_EQ(state.pointCount, c.points);
        // The count is searched together with its label and the word after it, so that 2 cannot
        // match inside 12.
        EXPECT_NE(r.report.find("Section CoordIndex: " + std::to_string(c.triangleCount) +
                                " triangles\n"),
                  std::string::npos)
            << r.report;
        // Floats are compared exactly, which works because the coordinates are small whole
        // numbers. The -0 of the last case equals 0.
        EXPECT_EQ(state.triangleVertices, c.triangles);
        // Indices are stored three to a triangle, after fanning: the quad and the triangle of one
        // case give 9.
        EXPECT_EQ(state.meshTriangles.size(), 3 * c.triangleCount);
    }
}

TEST(MeshReader, BoxOfThePointsWhateverTheClosingBracket)
{
    // With the bracket glued to the last number, "0]" still has to yield a coordinate. If the
    // third point were lost, the upper corner would be 1 0 0 instead of 1 1 0.
    for (const char* list : {"0 0 0, 1 0 0, 0 1 0 ]", "0 0 0, 1 0 0, 0 1 0]"}) {
        ToolState state;
        const Read r =
            read(state, std::string("Coordinate { point [ ") + list + " }\ncoordIndex [ 0 1 2 -1 ]");
        ASSERT_EQ(r.result, ReadResult::Ok) << list;
        EXPECT_EQ(state.boxMin, (Vec3{0, 0, 0}));
        EXPECT_EQ(state.boxMax, (Vec3{1, 1, 0}));
    }
}

// lastLine is the final line of the report without its newline. Lines before it, such as those of
// sections already read, are not compared.
struct FailureCase {
    const char* name;
    std::string text;
    ReadResult result;
    std::string lastLine;
};

TEST(MeshReader, RefusesWithAMessageAndLeavesTheStateAlone)
{
    // There are three points, numbered 0 to 2, so vertex 3 is the first one out of range.
    const std::string points = "Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n";
    // A keyword that is not found, or comes too early, gives MissingSection, while a list that is
    // found but cannot be used gives Malformed. The face list is looked for behind the points, so
    // one in front of them counts as missing. The 1e39 is a valid double but exceeds the largest
    // float, about 3.4e38.
    const FailureCase cases[] = {
        {"older keyword", "Coordinate3 { point [ 0 0 0 ] }", ReadResult::MissingSection,
         "Section Coordinate missing !!!"},
        {"no point list", "Coordinate { }", ReadResult::MissingSection,
         "Section Point missing !!!"},
        {"face list before the points",
         "coordIndex [ 0 1 2 -1 ]\n" + points, ReadResult::MissingSection,
         "Section CoordIndex missing !!!"},
        {"malformed number", "Coordinate { point [ 0 0 0, 1.2.3 0 0 ] }",
         ReadResult::Malformed, "  Section Point: bad number \"1.2.3\" !!!"},
        {"stray word in the point list", "Coordinate { point [ 0 0 0, 1 0 0 foo ] }",
         ReadResult::Malformed, "  Section Point: bad number \"foo\" !!!"},
        {"empty point list", "Coordinate { point [ ] }\ncoordIndex [ ]", ReadResult::Malformed,
         "  Section Point: empty list !!!"},
        {"incomplete point", "Coordinate { point [ 0 0 0, 1 0 ] }", ReadResult::Malformed,
         "  Section Point: incomplete point !!!"},
        {"point list never closed", "Coordinate { point [ 0 0 0, 1 0 0", ReadResult::Malformed,
         "  Section Point: list not closed !!!"},
        {"no bracket after point", "Coordinate { point 0 0 0 }", ReadResult::Malformed,
         "  Section Point: \"[\" expected, found \"0\" !!!"},
        {"number too large for a float", "Coordinate { point [ 0 0 1e39 ] }",
         ReadResult::Malformed, "  Section Point: bad number \"1e39\" !!!"},
        {"empty face list", points + "coordIndex [ ]", ReadResult::Malformed,
         "Section CoordIndex: empty list !!!"},
        {"stray word in the face list", points + "coordIndex [ 0 1 x -1 ]",
         ReadResult::Malformed, "Section CoordIndex: bad number \"x\" !!!"},
        {"vertex past the point list", points + "coordIndex [ 0 1 3 -1 ]",
         ReadResult::Malformed, "Section CoordIndex: vertex 3 out of range (3 points) !!!"},
        {"negative vertex other than the terminator", points + "coordIndex [ 0 -2 1 -1 ]",
         ReadResult::Malformed, "Section CoordIndex: vertex -2 out of range (3 points) !!!"},
        {"face list never closed", points + "coordIndex [ 0 1 2 -1", ReadResult::Malformed,
         "Section CoordIndex: list not closed !!!"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        ToolState state;
        const Read r = read(state, c.text);
        EXPECT_EQ(r.result, c.result);
        // Stops the test here, because calling back() on an empty string is undefined.
        ASSERT_FALSE(r.report.empty());
        EXPECT_EQ(r.report.back(), '\n');
        const std::string body = r.report.substr(0, r.report.size() - 1);
        // If the report has a single line, rfind returns npos, and adding 1 wraps to 0, so the
        // whole text is taken.
        EXPECT_EQ(body.substr(body.rfind('\n') + 1), c.lastLine) << r.report;
        EXPECT_TRUE(state.triangleVertices.empty());
        EXPECT_FALSE(state.rawModel->finalized());
        // In the cases with a bad face list the points were already read in full, and their
        // minimum is 0 0 0. Finding 9999 shows that the box is not stored until the whole mesh is
        // accepted.
        EXPECT_EQ(state.boxMin, (Vec3{9999, 9999, 9999}));
    }
}

}  // namespace
}  // namespace inertial
