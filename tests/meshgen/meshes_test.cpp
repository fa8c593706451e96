// Every shipped mesh: a closed, consistently wound surface that does not cross itself, inside its
// triangle budget, carrying one mass-property node that agrees with the mesh.
#include "tests/meshgen/gamedata.h"
#include "engine/massproperties.h"

#include <Inventor/VRMLnodes/SoVRMLWorldInfo.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/lists/SoPathList.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <map>
#include <set>
#include <utility>

using gamedata::Surface;

namespace {

struct MeshCase {
    const char* file;
    int triangleBudget;  // Coin's exact test costs time per triangle of both meshes
    bool woundInwards;   // only the cage: its walls face the bodies inside it
};

const MeshCase MESHES[] = {
    {"Cube.wrl", 200, true},     {"CubeS.wrl", 200, false},  {"CubeI.wrl", 200, false},
    {"CubeL.wrl", 200, false},   {"Bomber.wrl", 300, false}, {"Missile.wrl", 300, false},
    {"Camera.wrl", 300, false},  {"Kvadr.wrl", 300, false},  {"Kostka.wrl", 300, false},
    {"Diamond.wrl", 300, false}, {"Pyramid.wrl", 300, false}, {"Caltrop.wrl", 300, false},
    {"Ring.wrl", 300, false},
};

std::string caseName(const ::testing::TestParamInfo<MeshCase>& info)
{
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

class EveryMesh : public ::testing::TestWithParam<MeshCase>
{
protected:
    static void SetUpTestSuite() { gamedata::useDataDirectories(); }
    Surface surface() const { return gamedata::readSurface(gamedata::dataPath("meshes/") + GetParam().file); }
};

float size(const Surface& s)
{
    SbVec3f lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
    for (const SbVec3f& p : s.points)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    return (hi - lo).length();
}

TEST_P(EveryMesh, IsOneClosedSurfaceOfWholeTrianglesWoundOneWay)
{
    const Surface s = surface();
    ASSERT_FALSE(s.triangles.empty()) << "no face set read";
    EXPECT_EQ(s.facesNotTriangles, 0);
    EXPECT_LE(static_cast<int>(s.triangles.size()), GetParam().triangleBudget);

    // Closed and consistently wound: every edge is run through once in each direction.
    std::map<std::pair<int, int>, int> directed;
    const float minArea = 1e-6f * size(s) * size(s);
    for (const auto& t : s.triangles) {
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(t[k], 0);
            ASSERT_LT(t[k], static_cast<int>(s.points.size()));
        }
        const float area =
            (s.points[t[1]] - s.points[t[0]]).cross(s.points[t[2]] - s.points[t[0]]).length() / 2;
        EXPECT_GT(area, minArea) << "degenerate triangle " << t[0] << " " << t[1] << " " << t[2];
        for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(count == 1 && back != directed.end() && back->second == 1)
            << "edge " << edge.first << "-" << edge.second;
    }
    // Outward winding bounds a positive volume; the cage's inward winding a negative one.
    const double volume = gamedata::measure(s).volume;
    if (GetParam().woundInwards) {
        EXPECT_LT(volume, 0);
    } else {
        EXPECT_GT(volume, 0);
    }
}

// Segment p-q against triangle a b c, proper crossings only.
bool segmentCrossesTriangle(SbVec3f p, SbVec3f q, SbVec3f a, SbVec3f b, SbVec3f c)
{
    const SbVec3f n = (b - a).cross(c - a);
    const float dp = n.dot(p - a), dq = n.dot(q - a);
    const float tolerance = 1e-5f * n.length() * (q - p).length();
    if (dp * dq >= 0 || std::fabs(dp) < tolerance || std::fabs(dq) < tolerance) return false;
    const SbVec3f x = p + (q - p) * (dp / (dp - dq));
    const SbVec3f sides[3] = {(b - a).cross(x - a), (c - b).cross(x - b), (a - c).cross(x - c)};
    for (const SbVec3f& side : sides)
        if (side.dot(n) <= 0) return false;
    return true;
}

TEST_P(EveryMesh, DoesNotCrossItself)
{
    // Two triangles with no corner in common must not meet: an edge of one through the other
    // would make the sampling count the inside wrongly.
    const Surface s = surface();
    const auto& t = s.triangles;
    for (size_t i = 0; i < t.size(); ++i) {
        for (size_t j = i + 1; j < t.size(); ++j) {
            const std::set<int> corners{t[i][0], t[i][1], t[i][2], t[j][0], t[j][1], t[j][2]};
            if (corners.size() < 6) continue;
            for (const auto& [one, other] : {std::pair{t[i], t[j]}, std::pair{t[j], t[i]}}) {
                for (int k = 0; k < 3; ++k) {
                    EXPECT_FALSE(segmentCrossesTriangle(s.points[one[k]], s.points[one[(k + 1) % 3]],
                                                        s.points[other[0]], s.points[other[1]],
                                                        s.points[other[2]]))
                        << "triangles " << i << " and " << j;
                }
            }
        }
    }
}

TEST_P(EveryMesh, CarriesOneAnnotationThatAgreesWithTheMesh)
{
    const Surface s = surface();
    ASSERT_TRUE(s.root);
    SoSearchAction search;
    search.setType(SoVRMLWorldInfo::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.setSearchingAll(TRUE);
    search.apply(s.root);
    ASSERT_EQ(search.getPaths().getLength(), 1);
    const auto* info = static_cast<SoVRMLWorldInfo*>(search.getPaths()[0]->getTail());
    EXPECT_EQ(std::string(info->title.getValue().getString()), "IT&BB");
    ASSERT_EQ(info->info.getNum(), 16);
    // A tensor a body can have: the programs would ignore any other.
    float tensor[9];
    for (int k = 0; k < 9; ++k) tensor[k] = static_cast<float>(std::atof(info->info[k].getString()));
    std::string problem;
    EXPECT_TRUE(massPropertiesPossible(tensor, 1, problem)) << problem;

    // The mesh stands at its centre of mass.
    const gamedata::SolidMeasures exact = gamedata::measure(s);
    const float extent = size(s);
    for (double c : exact.centre) EXPECT_NEAR(c, 0, 2e-3 * extent);

    // What the programs read: the tensor within a few per cent of the exact one, a box that holds
    // every corner, and the radius 1.02 times the farthest corner.
    SceneGraphObject body;
    ASSERT_TRUE(body.loadMesh((gamedata::dataPath("meshes/") + GetParam().file).c_str(),
                              DISPLAY_SHAPE | COLLISION_SHAPE, true));
    const SbMatrix inertia = body.getInertia();
    const double largest = std::max({exact.inertia[0][0], exact.inertia[1][1], exact.inertia[2][2]});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(inertia[i][j], exact.inertia[i][j], 0.03 * largest) << i << "," << j;
    float farthest = 0;
    for (const SbVec3f& p : s.points) {
        farthest = std::max(farthest, p.length());
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(body.getBound(i), p[i]);
            EXPECT_GE(body.getBound(3 + i), p[i]);
        }
    }
    EXPECT_NEAR(body.getRadius(), 1.02f * farthest, 1e-4f * farthest);
}

INSTANTIATE_TEST_SUITE_P(Shipped, EveryMesh, ::testing::ValuesIn(MESHES), caseName);

TEST(ShippedMeshes, EachHasItsOwnColour)
{
    std::set<std::array<float, 3>> colours;
    for (const MeshCase& m : MESHES) {
        const Surface s = gamedata::readSurface(gamedata::dataPath("meshes/") + m.file);
        ASSERT_TRUE(s.root) << m.file;
        const auto* material = gamedata::findFirst<SoVRMLMaterial>(s.root);
        ASSERT_TRUE(material) << m.file;
        const SbColor c = material->diffuseColor.getValue();
        EXPECT_TRUE(colours.insert({c[0], c[1], c[2]}).second) << m.file << " repeats a colour";
    }
}

}  // namespace
