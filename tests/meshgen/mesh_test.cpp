// The generator's mesh building: the closedness check catches broken surfaces, the measures
// match closed forms, a face frame covers exactly the ring it fills, and the tunnel pieces are
// built with their centre of mass at the cube's centre.
#include "tools/meshgen/mesh.h"
#include "tools/meshgen/shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using meshgen::Mesh;
using meshgen::Vec3;

namespace {

// An outward box from lo to hi.
Mesh box(Vec3 lo, Vec3 hi)
{
    Mesh m;
    int c[8];
    // Bit 0 of i picks x, bit 1 picks y and bit 2 picks z, so corner 5 (binary 101) is (hi.x,
    // lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        c[i] = m.add({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    // The corner order gives each face its outward normal: 0, 2, 3, 1 turns about -z on the lo.z
    // side.
    m.quad(c[0], c[2], c[3], c[1]);
    m.quad(c[4], c[5], c[7], c[6]);
    m.quad(c[0], c[1], c[5], c[4]);
    m.quad(c[2], c[6], c[7], c[3]);
    m.quad(c[0], c[4], c[6], c[2]);
    m.quad(c[1], c[3], c[7], c[5]);
    return m;
}

// A copy of `mesh` in which triangle `index` is left out, or turned over.
Mesh alteredCopy(const Mesh& mesh, size_t index, bool turned)
{
    Mesh copy;
    // Points are copied in their old order, so the triangles' indices still fit the copy.
    for (const Vec3& p : mesh.points()) copy.add(p);
    for (size_t i = 0; i < mesh.triangles().size(); ++i) {
        const auto& t = mesh.triangles()[i];
        if (i != index) {
            copy.triangle(t[0], t[1], t[2]);
        } else if (turned) {
            // Swapping two corners reverses the winding, so its edges run the same way as its
            // neighbours' instead of against them.
            copy.triangle(t[0], t[2], t[1]);
        }
    }
    return copy;
}

TEST(MeshCheck, AcceptsAClosedBox) { EXPECT_EQ(box({0, 0, 0}, {1, 1, 1}).checkClosed(), ""); }

TEST(MeshCheck, NamesWhatIsBroken)
{
    const Mesh closed = box({0, 0, 0}, {1, 1, 1});
    Mesh flat = closed;
    // The three corners lie on the x axis at 0, 1 and 2, so the triangle has no area.
    flat.triangle(flat.add({0, 0, 0}), flat.add({1, 0, 0}), flat.add({2, 0, 0}));
    const struct {
        const char* name;
        Mesh mesh;
        const char* fault;  // what the message names
    } cases[] = {
        {"hole", alteredCopy(closed, 5, false), "edge"},
        {"one triangle turned over", alteredCopy(closed, 3, true), "edge"},
        {"flat triangle", flat, "degenerate"},
    };
    for (const auto& c : cases) {
        const std::string fault = c.mesh.checkClosed();
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": \"" << fault << "\"";
    }
}

TEST(MeshMeasures, BoxVolumeAndMomentAndTheirSignWhenTurnedInside)
{
    Mesh b = box({-1, 0, 1}, {3, 4, 7});  // 4 × 4 × 6, centre (1, 2, 4)
    EXPECT_NEAR(b.volume(), 96, 1e-9);
    // The first moment is volume times centre, so for this box it is (96, 192, 384).
    const Vec3 m = b.firstMoment();
    EXPECT_NEAR(m.x, 96 * 1, 1e-9);
    EXPECT_NEAR(m.y, 96 * 2, 1e-9);
    EXPECT_NEAR(m.z, 96 * 4, 1e-9);
    // Changes b in place, so the checks on the positive volume have to come first. Turning every
    // triangle keeps each edge matched, hence still closed.
    b.invert();
    EXPECT_NEAR(b.volume(), -96, 1e-9);
    EXPECT_EQ(b.checkClosed(), "");
}

TEST(MeshZip, FillsExactlyTheRingBetweenASquareAndAnOctagon)
{
    Mesh m;
    meshgen::Loop square, octagon;
    for (int k = 0; k < 4; ++k) {
        const double a = meshgen::deg(45 + 90 * k);
        // At radius 2√2 and 45 degrees the corner is (2, 2), which makes a square of side 4 and
        // area 16.
        square.push_back(m.add({2 * std::sqrt(2.0) * std::cos(a), 2 * std::sqrt(2.0) * std::sin(a), 0}));
    }
    // Circumradius of an octagon whose sides lie at distance 1 from the centre, about 1.082, well
    // inside the square.
    const double corner = 1 / std::cos(meshgen::deg(22.5));
    for (int k = 0; k < 8; ++k) {
        const double a = meshgen::deg(22.5 + 45 * k);
        octagon.push_back(m.add({corner * std::cos(a), corner * std::sin(a), 0}));
    }
    m.zip(square, octagon, {0, 0, 0}, {0, 0, 1});
    // One triangle stands on each edge of either loop: 4 + 8.
    ASSERT_EQ(m.triangles().size(), 12u);
    double area = 0;
    for (const auto& t : m.triangles()) {
        const Vec3 n = meshgen::cross(m.points()[t[1]] - m.points()[t[0]], m.points()[t[2]] - m.points()[t[0]]);
        EXPECT_GT(n.z, 0) << "a triangle faces away";
        // The normal is twice the area long and points along z, as all points have z = 0.
        area += n.z / 2;
    }
    // About 3.314, leaving a ring of about 12.686. With no triangle facing away, an overlap alone
    // would raise the sum and a gap alone would lower it.
    const double octagonArea = 8 * std::tan(meshgen::deg(22.5));
    EXPECT_NEAR(area, 16 - octagonArea, 1e-9);
}

TEST(TunnelPieces, FillTheirCubeWithTheCentreOfMassAtItsCentre)
{
    for (const meshgen::ShapeFile& piece :
         {meshgen::straightPiece(), meshgen::endPiece(), meshgen::turnPiece(), meshgen::cage()}) {
        EXPECT_EQ(piece.mesh.checkClosed(), "") << piece.fileName;
        // An inward-wound surface has negative volume, so only the magnitude is used.
        const double volume = std::fabs(piece.mesh.volume());
        const Vec3 moment = piece.mesh.firstMoment();
        // Moment over volume is the distance of the centre of mass from the origin.
        EXPECT_LT(meshgen::length(moment) / volume, 1e-6 * meshgen::CELL) << piece.fileName;
        for (const Vec3& p : piece.mesh.points()) {
            for (double c : {p.x, p.y, p.z}) {
                EXPECT_LE(std::fabs(c), meshgen::HALF_CELL + 1e-9) << piece.fileName;
            }
        }
    }
}

}  // namespace
