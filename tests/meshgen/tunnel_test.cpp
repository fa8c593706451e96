// The shipped tunnel, built by the game's own reader from data/tunel.txt and the shipped pieces:
// one sealed passage from a dead end behind the start to a dead end at the far end, turning left,
// right, up and down; pieces that meet on the grid; obstacles and craft that start clear of the
// walls and of each other.
#include "tests/meshgen/gamedata.h"

#include "apps/gauntlet/game.h"
#include "apps/gauntlet/tunnel.h"
#include "engine/sgomanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace {

using Cell = std::array<int, 3>;

const float CELL = 50;
const Cell DIRECTIONS[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

Cell operator+(Cell a, Cell b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Cell operator-(Cell a) { return {-a[0], -a[1], -a[2]}; }
SbVec3f vec(Cell c) { return SbVec3f(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])); }
Cell cross(Cell a, Cell b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A piece as the tunnel reader built it, with the shape of its bore.
struct Piece {
    const SceneGraphObject* body;
    gamedata::Surface mesh;
    Cell cell;
    std::vector<Cell> openings;  // faces of the cube where the bore comes out
    bool passable;               // the bore runs through the middle (false for a dead end)
};

bool insidePiece(const Piece& p, SbVec3f world)
{
    return gamedata::insideSolid(p.mesh, gamedata::meshPoint(*p.body, world));
}

std::vector<Piece> piecesOf(const SGOManager& manager)
{
    std::vector<Piece> pieces;
    for (int i = 0; i < manager.getObjectCount(); ++i) {
        const SceneGraphObject* body = manager.getObject(i);
        if (!body->isRegion()) continue;
        Piece p{body, gamedata::surfaceOf(body->getCollisionShape()), {}, {}, false};
        const SbVec3f at = body->getPosition() / CELL;
        for (int k = 0; k < 3; ++k) p.cell[k] = static_cast<int>(std::lround(at[k]));
        // An opening leaves the point just inside the middle of its face empty.
        for (const Cell& d : DIRECTIONS)
            if (!insidePiece(p, body->getPosition() + (CELL / 2 - 1) * vec(d))) p.openings.push_back(d);
        p.passable = !insidePiece(p, body->getPosition());
        pieces.push_back(std::move(p));
    }
    return pieces;
}

bool has(const std::vector<Cell>& cells, Cell c)
{
    return std::find(cells.begin(), cells.end(), c) != cells.end();
}

class ShippedTunnel : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { gamedata::useDataDirectories(); }
    void SetUp() override
    {
        std::ifstream file(gamedata::dataPath("tunel.txt"));
        ASSERT_TRUE(file) << "no data/tunel.txt";
        std::ostringstream warnings;
        summary = gauntlet::buildTunnel(file, manager, warnings, "tunel.txt");
        EXPECT_TRUE(summary.complete);
        EXPECT_EQ(warnings.str(), "");
        pieces = piecesOf(manager);
        for (const Piece& p : pieces) {
            ASSERT_FALSE(p.mesh.triangles.empty()) << "a piece without its mesh";
            EXPECT_TRUE(byCell.emplace(p.cell, &p).second) << "two pieces in one cell";
        }
    }

    SGOManager manager;
    gauntlet::TunnelSummary summary;
    std::vector<Piece> pieces;
    std::map<Cell, const Piece*> byCell;
};

TEST_F(ShippedTunnel, IsOneSealedPassageFromTheStartOnward)
{
    EXPECT_GE(summary.pieces, 30);
    ASSERT_TRUE(byCell.count({0, 0, 0})) << "no piece where the fighter starts";
    const Piece* start = byCell.at({0, 0, 0});
    ASSERT_TRUE(start->passable);
    ASSERT_TRUE(has(start->openings, {0, 0, -1})) << "the tunnel does not run ahead of the fighter";

    // Walk from the start both ways: every piece on the way has two openings, each facing a
    // piece with the matching opening, until a dead end closes the walk.
    std::set<Cell> visited{start->cell};
    std::vector<std::pair<Cell, Cell>> travel;  // heading in and out of each passable piece
    for (const Cell& first : {Cell{0, 0, -1}, Cell{0, 0, 1}}) {
        Cell heading = first;
        const Piece* here = start;
        while (true) {
            const Cell next = here->cell + heading;
            ASSERT_TRUE(byCell.count(next)) << "the tunnel opens into empty space after cell "
                                            << here->cell[0] << " " << here->cell[1] << " " << here->cell[2];
            const Piece* there = byCell.at(next);
            ASSERT_TRUE(has(there->openings, -heading)) << "a wall where the bore should go on";
            ASSERT_TRUE(visited.insert(next).second) << "the tunnel runs into itself";
            if (!there->passable) break;  // a dead end: the walk ends here
            ASSERT_EQ(there->openings.size(), 2u);
            const Cell out = there->openings[0] == -heading ? there->openings[1] : there->openings[0];
            travel.emplace_back(heading, out);
            heading = out;
            here = there;
        }
    }
    EXPECT_EQ(visited.size(), pieces.size()) << "pieces off the passage";

    // Turns of every kind: left and right in the level, and up and down.
    int left = 0, right = 0, up = 0, down = 0;
    const Cell upward{0, 1, 0};
    for (const auto& [in, out] : travel) {
        if (out == in) continue;
        if (out == upward) ++up;
        if (out == -upward) ++down;
        if (in[1] == 0 && out[1] == 0) (out == cross(upward, in) ? left : right) += 1;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(up, 0);
    EXPECT_GT(down, 0);
}

TEST_F(ShippedTunnel, PiecesMeetOnTheGrid)
{
    // After the mass-property tool has moved each mesh to its centre of mass, every piece still
    // fills exactly its cell, so the walls of neighbours meet without a gap.
    for (const Piece& p : pieces) {
        SbVec3f lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
        for (const SbVec3f& q : p.mesh.points) {
            const SbVec3f w = gamedata::worldPoint(*p.body, q);
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], w[k]);
                hi[k] = std::max(hi[k], w[k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], (p.cell[k] - 0.5f) * CELL, 0.03f) << "cell " << p.cell[0] << " " << p.cell[1] << " " << p.cell[2];
            EXPECT_NEAR(hi[k], (p.cell[k] + 0.5f) * CELL, 0.03f) << "cell " << p.cell[0] << " " << p.cell[1] << " " << p.cell[2];
        }
    }
}

TEST_F(ShippedTunnel, EverythingStartsInTheBoreClearOfWallsAndOfEachOther)
{
    // The craft come after the tunnel, as in the game.
    gauntlet::createFighter(manager, nullptr);
    gauntlet::createCameraBody(manager);
    std::vector<const SceneGraphObject*> bodies;
    for (int i = 0; i < manager.getObjectCount(); ++i)
        if (!manager.getObject(i)->isRegion()) bodies.push_back(manager.getObject(i));
    EXPECT_GE(bodies.size(), 20u);

    for (size_t i = 0; i < bodies.size(); ++i) {
        const SceneGraphObject& body = *bodies[i];
        const SbVec3f at = body.getPosition();
        for (const Piece& p : pieces) {
            if ((p.body->getPosition() - at).length() > 1.5f * CELL) continue;
            EXPECT_FALSE(insidePiece(p, at)) << "body " << i << " starts inside a wall";
            EXPECT_FALSE(gamedata::touching(body, *p.body)) << "body " << i << " touches a wall";
        }
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(gamedata::touching(body, *bodies[j])) << "bodies " << j << " and " << i;
    }
}

TEST(TurnPiece, LTurnsLeftAndRTurnsRight)
{
    // The fighter heading along -z has its left along -x. With no turn of their own, L must
    // lead from the cell behind (+z) to the left, R to the right.
    gamedata::useDataDirectories();
    std::istringstream text("L ( 0 0 0 ) ( 0 1 0 ) 0 END END\n"
                            "R ( 0 0 4 ) ( 0 1 0 ) 0 END END\n");
    SGOManager manager;
    std::ostringstream warnings;
    gauntlet::buildTunnel(text, manager, warnings, "text");
    const std::vector<Piece> pieces = piecesOf(manager);
    ASSERT_EQ(pieces.size(), 2u);
    const std::set<Cell> l(pieces[0].openings.begin(), pieces[0].openings.end());
    const std::set<Cell> r(pieces[1].openings.begin(), pieces[1].openings.end());
    EXPECT_EQ(l, (std::set<Cell>{{0, 0, 1}, {-1, 0, 0}}));
    EXPECT_EQ(r, (std::set<Cell>{{0, 0, 1}, {1, 0, 0}}));
    EXPECT_TRUE(pieces[0].passable);
    EXPECT_TRUE(pieces[1].passable);
}

}  // namespace
