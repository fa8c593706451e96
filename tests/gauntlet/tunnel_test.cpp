// The tunnel reader: what each small file builds, and that every file ends the reading.
#include "apps/gauntlet/tunnel.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "fixtures.h"
#include "shell/app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

using gauntlet::TunnelSummary;

// One object as the reader should build it. `mesh` is the half width in world units that the
// loaded mesh gives (0: no mesh was loaded).
struct Expected
{
    // In these tests 5 marks a drifting obstacle, and 1 marks both pieces and fixed obstacles.
    // Those last two differ in `region` and `contactTest` instead.
    int kind;
    bool isStatic;
    bool region;
    int contactTest;
    SbVec3f position;
    float scale;
    // Zero is a check in itself: expectObject then demands that both shapes are null.
    float halfWidth;
};

// The half width of 25 also serves as the unit for obstacle offsets inside an S piece, so the
// obstacle positions expected below depend on it.
const Expected PIECE_S{1, true, true, 1, SbVec3f(0, 0, 0), 0.1f, 25};

struct Built
{
    // The two results are independent: an unknown piece type gives a warning, yet the summary
    // still says complete.
    TunnelSummary summary;
    std::string warnings;
};

class TunnelReader : public ::testing::Test
{
protected:
    // The counter is global to the program, so without the reset the identifiers would depend on
    // which tests ran before.
    void SetUp() override { app::nextObjectId = 0; }
    void TearDown() override { manager.deleteAllObjects(); }

    // Builds into the fixture's manager and does not empty it first. A test that reads twice has
    // to delete the objects in between, or index 0 still names the first reading's piece.
    Built read(const std::string& text)
    {
        std::istringstream in(text);
        std::ostringstream warnings;
        Built b;
        // The name passed here is the one SmallFiles expects at the start of a warning line.
        b.summary = gauntlet::buildTunnel(in, manager, warnings, "tunnel.txt");
        b.warnings = warnings.str();
        return b;
    }

    fixture::MeshDirectory meshes;
    // Declared after `meshes`, so it is destroyed before it.
    SGOManager manager;
};

// Has to return void, because ASSERT_NE leaves the function with a plain return. That ends only
// this helper; the calling loop goes on to its next object.
void expectObject(const SceneGraphObject& obj, const Expected& e, const std::string& where)
{
    EXPECT_EQ(obj.getKind(), e.kind) << where;
    EXPECT_EQ(obj.isStatic(), e.isStatic) << where;
    EXPECT_EQ(obj.isRegion(), e.region) << where;
    EXPECT_EQ(obj.getContactTest(), e.contactTest) << where;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(obj.getPosition()[i], e.position[i], 1e-4) << where << " position " << i;
        EXPECT_FLOAT_EQ(obj.getScale()[i], e.scale) << where << " scale " << i;
    }
    if (e.halfWidth > 0) {
        ASSERT_NE(obj.getDisplayShape(), nullptr) << where;
        // Pointers are compared: one shape has to serve for both drawing and collision.
        EXPECT_EQ(obj.getCollisionShape(), obj.getDisplayShape()) << where;
        // Bound 3 is measured after scaling: the same rock gives 1 at scale 0.1 and 0.5 at scale
        // 0.05.
        EXPECT_NEAR(obj.getBound(3), e.halfWidth, 1e-4) << where;
    } else {
        EXPECT_EQ(obj.getDisplayShape(), nullptr) << where;
        EXPECT_EQ(obj.getCollisionShape(), nullptr) << where;
    }
}

TEST_F(TunnelReader, SmallFiles)
{
    // Offset 1 times the S piece's half width of 25 puts the rock at x = 25.
    const Expected rock{1, true, false, 2, SbVec3f(25, 0, 0), 0.1f, 1};
    // Cells lie 50 units apart and take whole numbers only, so (2 0 -1) becomes (100, 0, -50) and
    // 0.5 ends the reading. Obstacle offsets may be fractions and count in half widths of their
    // piece: 0.5 gives 12.5 in an S.
    const struct
    {
        const char* name;
        const char* text;
        // In file order, a piece before its obstacles. What was built before a fault stays, but
        // nothing after it is read: garbage in the first header leaves no objects although a sound
        // piece follows.
        std::vector<Expected> objects;
        bool complete;
        const char* warning;  // part of the one warning line, or "" for none
    } cases[] = {
        {"one piece", "S [0 0 0] [0 1 0] 0 END END", {PIECE_S}, true, ""},
        {"empty file", "", {}, true, ""},
        {"blanks only", "  \n\n\t \n", {}, true, ""},
        {"cell (2, 0, -1)", "I (2 0 -1) (0 1 0) 0 END END",
         {{1, true, true, 1, SbVec3f(100, 0, -50), 0.1f, 20}}, true, ""},
        {"any separators", "S <0 0 0>|0 1 0;0\nEND\nEND",
         {PIECE_S}, true, ""},
        {"fixed obstacle in half widths", "S [0 0 0] [0 1 0] 0 Rock.wrl [1 0 0] [0 1 0] 0 END END",
         {PIECE_S, rock}, true, ""},
        {"offsets follow the piece",
         "S [1 0 0] [0 1 0] 0 Rock.wrl [0 0.5 -2] [0 1 0] 0 END END",
         {{1, true, true, 1, SbVec3f(50, 0, 0), 0.1f, 25},
          {1, true, false, 2, SbVec3f(50, 12.5f, -50), 0.1f, 1}},
         true, ""},
        {"comments between pieces",
         "/* first piece */ S [0 0 0] [0 1 0] 0 END END\n"
         "/* the word x*/ does not close */\nI [0 0 -1] [0 1 0] 0 END END /* tail */",
         {PIECE_S, {1, true, true, 1, SbVec3f(0, 0, -50), 0.1f, 20}}, true, ""},
        {"/* inside a list is a mesh name",
         "S [0 0 0] [0 1 0] 0 /* [0 0 0] [0 1 0] 0 END END",
         {PIECE_S, {1, true, false, 2, SbVec3f(0, 0, 0), 0.1f, 0}}, true, ""},
        {"trailing line ends", "S [0 0 0] [0 1 0] 0 END END\n\n\n", {PIECE_S}, true, ""},
        {"unknown type", "Q [0 0 0] [0 1 0] 0 END END",
         {{1, true, true, 1, SbVec3f(0, 0, 0), 0.1f, 0}}, true, "unknown type 'Q'"},
        {"header cut short", "S [0 0 0] [0 1 0] 0 END END S [1 0", {PIECE_S}, false,
         "header of piece 2 ('S') is cut short"},
        {"obstacle cut short", "S [0 0 0] [0 1 0] 0 Rock.wrl [1 0 0] [0 1", {PIECE_S}, false,
         "fixed obstacle 'Rock.wrl' of piece 1 is cut short"},
        {"no END after the lists", "S [0 0 0] [0 1 0] 0 Rock.wrl [1 0 0] [0 1 0] 0",
         {PIECE_S, rock}, false, "fixed obstacle list of piece 1 has no END"},
        {"second END missing", "S [0 0 0] [0 1 0] 0 END", {PIECE_S}, false,
         "drifting obstacle list of piece 1 has no END"},
        {"garbage in a header", "S [x 0 0] [0 1 0] 0 END END S [0 0 0] [0 1 0] 0 END END", {},
         false, "header of piece 1 ('S') is cut short"},
        {"decimal point in a cell", "S [0.5 0 0] [0 1 0] 0 END END", {}, false,
         "header of piece 1"},
        {"garbage in an obstacle list",
         "S [0 0 0] [0 1 0] 0 Rock.wrl [one 0 0] [0 1 0] 0 END END", {PIECE_S}, false,
         "'Rock.wrl' of piece 1 is cut short"},
        {"cell beyond int", "S [99999999999 0 0] [0 1 0] 0 END END", {}, false,
         "header of piece 1"},
        {"comment not closed", "S [0 0 0] [0 1 0] 0 END END /* to the end", {PIECE_S}, false,
         "comment is not closed"},
        {"words only", "hello world", {}, false, "header of piece 1 ('hello')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case needs its own reset.
        app::nextObjectId = 0;
        const Built b = read(c.text);
        // Stops the whole test on a wrong count, since the loop below would otherwise ask the
        // manager for objects it does not have.
        ASSERT_EQ(manager.getObjectCount(), static_cast<int>(c.objects.size()));
        for (size_t i = 0; i < c.objects.size(); ++i) {
            const SceneGraphObject& obj = *manager.getObject(static_cast<int>(i));
            expectObject(obj, c.objects[i], "object " + std::to_string(i));
            // Identifiers in file order, from the counter.
            EXPECT_EQ(obj.regionIdCount(), 1);
            EXPECT_EQ(obj.regionId(0), static_cast<int>(i));
        }
        // An entry that is cut short must not use up an identifier: with the rock's angle missing,
        // one object exists and the counter stands at 1.
        EXPECT_EQ(app::nextObjectId, static_cast<int>(c.objects.size()));
        EXPECT_EQ(b.summary.complete, c.complete);
        EXPECT_EQ(b.summary.pieces + b.summary.fixedObstacles + b.summary.movingObstacles,
                  static_cast<int>(c.objects.size()));
        // An empty string starts with its terminating zero, which selects the branch that demands
        // silence.
        if (*c.warning) {
            EXPECT_NE(b.warnings.find(c.warning), std::string::npos) << b.warnings;
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix.
            EXPECT_EQ(b.warnings.rfind("gauntlet: tunnel.txt: ", 0), 0u) << b.warnings;
            EXPECT_EQ(std::count(b.warnings.begin(), b.warnings.end(), '\n'), 1) << b.warnings;
        } else {
            EXPECT_EQ(b.warnings, "");
        }
        // The cases share one manager; leftovers would add to the next case's count.
        manager.deleteAllObjects();
    }
}

// The direction that local +z takes under an object's orientation.
SbVec3f turned(const SceneGraphObject& obj, SbVec3f local)
{
    SbVec3f v;
    obj.getOrientation().multVec(local, v);
    return v;
}

void expectVec(SbVec3f actual, SbVec3f expected)
{
    // The tolerance is needed because the sine and cosine of a quarter turn are not exact in
    // floating point.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << "component " << i;
}

TEST_F(TunnelReader, AnglesAreInHalfTurns)
{
    // 0.5 about y: a quarter turn, local z to world x.
    read("S [0 0 0] [0 1 0] 0.5 END END");
    expectVec(turned(*manager.getObject(0), SbVec3f(0, 0, 1)), SbVec3f(1, 0, 0));
    manager.deleteAllObjects();
    // A whole unit is 180 degrees, so y turns to -y.
    read("I [0 0 0] [1 0 0] 1 END END");
    expectVec(turned(*manager.getObject(0), SbVec3f(0, 1, 0)), SbVec3f(0, -1, 0));
}

TEST_F(TunnelReader, CornerPiecesStandUpright)
{
    // L: three quarter turns about x, then its own angle about its axis. R: as L with a half turn
    // about z in between. Axis x of the file, angle 0.5.
    read("L [0 0 0] [0 1 0] 0 END END R [0 0 0] [0 1 0] 0 END END "
         "L [0 0 0] [0 0 1] 0.5 END END");
    const SceneGraphObject& l = *manager.getObject(0);
    const SceneGraphObject& r = *manager.getObject(1);
    const SceneGraphObject& turnedL = *manager.getObject(2);
    EXPECT_NEAR(l.getBound(3), 15, 1e-4);  // the corner mesh
    EXPECT_NEAR(r.getBound(3), 15, 1e-4);
    // Three quarter turns about x: y to -z, z to y.
    expectVec(turned(l, SbVec3f(0, 1, 0)), SbVec3f(0, 0, -1));
    expectVec(turned(l, SbVec3f(0, 0, 1)), SbVec3f(0, 1, 0));
    // Then a half turn about world z: x to -x, y's image (0, 0, -1) stays.
    expectVec(turned(r, SbVec3f(1, 0, 0)), SbVec3f(-1, 0, 0));
    expectVec(turned(r, SbVec3f(0, 1, 0)), SbVec3f(0, 0, -1));
    expectVec(turned(r, SbVec3f(0, 0, 1)), SbVec3f(0, -1, 0));
    // Then a quarter turn about world z: local z (at world y) goes to -x.
    expectVec(turned(turnedL, SbVec3f(0, 0, 1)), SbVec3f(-1, 0, 0));
}

TEST_F(TunnelReader, DriftingObstacles)
{
    const char* text =
        "S [0 0 -1] [0 1 0] 0 Rock.wrl [0 0 0] [0 1 0] 0 END\n"
        "  Rock.wrl [0.5 0 0] [0 1 0] 0\n"
        "  Rock.wrl [0 -1 0] [1 0 0] 0.5\n"
        "END\n";
    // The same seed is set twice: first to note the six numbers that two obstacles take, then so
    // that the reader draws them again. This holds only while the reader makes no other draw
    // before or between them.
    std::srand(7);
    float draws[6];
    // Narrowed to float like the velocity's components, so that exact comparison works below.
    for (float& d : draws) d = static_cast<float>(app::randomUpTo(5));
    std::srand(7);
    const Built b = read(text);
    EXPECT_EQ(b.summary.pieces, 1);
    EXPECT_EQ(b.summary.fixedObstacles, 1);
    EXPECT_EQ(b.summary.movingObstacles, 2);
    // Index 0 is the piece, 1 the fixed rock, 2 and 3 the drifting ones.
    ASSERT_EQ(manager.getObjectCount(), 4);
    // The piece stands at z = -50; the offsets add 0.5 * 25 = 12.5 in x and -1 * 25 = -25 in y.
    const SbVec3f positions[2] = {SbVec3f(12.5f, 0, -50), SbVec3f(0, -25, -50)};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const SceneGraphObject& obj = *manager.getObject(2 + k);
        // Half the fixed scale; the bounds follow the scale.
        expectObject(obj, {5, false, false, 1, positions[k], 0.05f, 0.5f}, "drifting");
        // The draws go to z, then y, then x.
        const SbVec3f v = obj.getVelocity();
        // For the second obstacle, k = 1, these are draws 3, 4 and 5.
        EXPECT_EQ(v[2], draws[3 * k]);
        EXPECT_EQ(v[1], draws[3 * k + 1]);
        EXPECT_EQ(v[0], draws[3 * k + 2]);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(v[i], 0);
            EXPECT_LT(v[i], 5);
        }
    }
    // Half a unit about x is a quarter turn, taking y to z.
    expectVec(turned(*manager.getObject(3), SbVec3f(0, 1, 0)), SbVec3f(0, 0, 1));
    // The fixed obstacle does not drift.
    EXPECT_EQ(manager.getObject(1)->getVelocity(), SbVec3f(0, 0, 0));
}

TEST_F(TunnelReader, MissingMeshStillBuildsTheObstacle)
{
    read("S [0 0 0] [0 1 0] 0 NoSuchRock.wrl [0 0 0] [0 1 0] 0 END END");
    ASSERT_EQ(manager.getObjectCount(), 2);
    EXPECT_EQ(manager.getObject(1)->getDisplayShape(), nullptr);
    // Without a mesh the piece's default bounds of ±1 still give a unit.
    manager.deleteAllObjects();
    // Type Q loads no mesh, so offset 3 means 3 * 1 = 3 units, where an S piece would give 75.
    read("Q [0 0 0] [0 1 0] 0 Rock.wrl [3 0 0] [0 1 0] 0 END END");
    ASSERT_EQ(manager.getObjectCount(), 2);
    expectVec(manager.getObject(1)->getPosition(), SbVec3f(3, 0, 0));
}

TEST_F(TunnelReader, MissingFileBuildsNothing)
{
    const TunnelSummary s = gauntlet::loadTunnel("/nonexistent/tunel.txt", manager);
    EXPECT_EQ(manager.getObjectCount(), 0);
    EXPECT_EQ(s.pieces, 0);
    // A file that cannot be opened counts as complete, just like an empty one: no piece was cut
    // short.
    EXPECT_TRUE(s.complete);
}

}  // namespace
