/*
 * Feeds checkImportHeader an extension, the first bytes of a file and its size, and compares the
 * verdict with what is expected. One table holds the cases, each with those three inputs, the
 * verdict and the start of the message. Because the size is passed as a plain number, a case can
 * stand for a file of gigabytes with only a few bytes of text. The fields about binary STL are
 * looked at separately, after the table.
 */
#include "tools/inertial/importcheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace inertial {
namespace {

// A binary STL header of 80 bytes and a triangle count.
std::string stlHeader(std::uint32_t count, const std::string& start = "")
{
    // start must not be longer than 80 characters: the padding length is an unsigned subtraction.
    std::string head = start + std::string(80 - start.size(), ' ');
    // The count is written in little-endian order whatever the machine uses: 2 becomes the bytes
    // 02 00 00 00.
    for (int i = 0; i < 4; ++i) head += static_cast<char>((count >> (8 * i)) & 0xff);
    return head;
}

// Ends just after the newline of end_header, so that data can be appended directly. The four data
// lines of the PLY case take 6 + 6 + 6 + 8 = 26 bytes.
const std::string kPlyHeader =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";

TEST(ImportCheck, HeadersAreCheckedAgainstTheFileSize)
{
    // Two STL triangles take 84 + 2 * 50 = 184 bytes, one takes 134. The 2e9 PLY vertices have one
    // float each, hence 4 * 2e9 = 8000000000 bytes.
    const struct {
        const char* name;
        std::string ext;
        std::string head;
        std::uint64_t size;
        bool ok;
        std::string message;  // the start of it
    } cases[] = {
        {"binary STL of the size its count takes", ".stl", stlHeader(2), 184, true, ""},
        {"binary STL whose header starts with solid", ".stl", stlHeader(1, "solid part"), 134, true, ""},
        {"text STL", ".stl", "  solid part\n facet normal 0 0 1\n", 40, true, ""},
        {"2 GB of zeros", ".stl", std::string(4096, '\0'), 2ull << 30, false,
         "not an STL file: it does not start with \"solid\" (text STL), and its 2147483648 bytes are"
         " not the 84 + 50 per triangle that a binary STL of its header's 0 triangles takes (84"},
        {"too short for a binary STL", ".stl", "abc", 3, false, "not an STL file"},
        {"PLY", ".ply", kPlyHeader + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", kPlyHeader.size() + 26, true, ""},
        {"PLY cut off in its header", ".ply", "ply\nformat ascii 1.0\n", 21, false,
         "PLY header not closed: the file ends before \"end_header\""},
        {"NUL bytes named .ply", ".ply", std::string(4096, '\0'), 1 << 20, false,
         "not a PLY file: it does not start with the line \"ply\""},
        {"PLY claiming 2e9 vertices", ".ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\nend_header\n",
         1000, false,
         "PLY header claims more than the file holds: 2000000000 vertex, at least 8000000000 bytes"},
        {"PLY of an unknown format", ".ply", "ply\nformat text 1.0\nend_header\n", 30, false,
         "PLY header: format \"text\""},
        {"PLY count that is no count", ".ply", "ply\nformat ascii 1.0\nelement vertex -3\nend_header\n",
         50, false, "PLY header: element \"vertex\" has no count it can hold (-3)"},
        {"OFF", ".off", "OFF\n# a comment\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", 46, true, ""},
        {"OFF claiming 2e9 faces", ".off", "OFF\n3 2000000000 0\n", 100, false,
         "OFF header claims more than the file holds: 3 vertices and 2000000000 faces"},
        {"OFF without counts", ".off", "OFF\n", 4, false, "OFF header: no vertex and face counts"},
        {"not OFF", ".off", "PLY\n3 1 0\n", 10, false, "not an OFF file"},
        {"other formats pass", ".obj", std::string(100, '\0'), 100, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeaderCheck check = checkImportHeader(c.ext, c.head, c.size);
        EXPECT_EQ(check.ok, c.ok);
        // Only as much of the message as the case gives is compared, so an empty expectation
        // matches whatever comes back.
        EXPECT_EQ(check.message.substr(0, c.message.size()), c.message) << check.message;
    }
    const HeaderCheck binary = checkImportHeader(".stl", stlHeader(2), 184);
    EXPECT_TRUE(binary.binaryStl);
    EXPECT_EQ(binary.stlTriangles, 2u);
    EXPECT_FALSE(checkImportHeader(".stl", "solid x\n", 8).binaryStl);
}

}  // namespace
}  // namespace inertial
