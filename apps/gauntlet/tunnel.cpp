#include "apps/gauntlet/tunnel.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"

#include <fstream>
#include <iostream>

namespace gauntlet {
namespace {

const float PI = 3.1415927f;
const float THREE_QUARTER_TURNS = 4.712389f;  // 3π/2: stands the L mesh upright
const int DRIFT_SPEED = 5;                    // drifting obstacles: each velocity component < 5

// Where an entry stands in the file, for the warnings.
struct Reader
{
    std::istream& in;
    std::ostream& warnings;
    const std::string& source;
    int pieceNumber = 0;  // 1 for the first piece header met

    bool word(std::string& w) { return static_cast<bool>(in >> w); }
    // Any one non-blank character; its value carries no meaning.
    bool separator()
    {
        char ch;
        return static_cast<bool>(in >> ch);
    }
    bool number(float& v) { return static_cast<bool>(in >> v); }
    bool integer(int& v) { return static_cast<bool>(in >> v); }
    bool vector(SbVec3f& v)
    {
        float x, y, z;
        if (!number(x) || !number(y) || !number(z)) return false;
        v.setValue(x, y, z);
        return true;
    }

    void warn(const std::string& what)
    {
        warnings << "gauntlet: " << source << ": " << what << std::endl;
    }
};

// A piece header after its type word: cell, axis and angle.
struct PieceEntry
{
    std::string type;
    int cell[3];
    SbVec3f axis;
    float halfTurns;
};

// An obstacle entry after its mesh name: offset, axis and angle.
struct ObstacleEntry
{
    std::string mesh;
    SbVec3f offset;  // in units of the piece's half width
    SbVec3f axis;
    float halfTurns;
};

bool readPieceRest(Reader& r, PieceEntry& e)
{
    return r.separator() && r.integer(e.cell[0]) && r.integer(e.cell[1]) &&
           r.integer(e.cell[2]) && r.separator() && r.separator() && r.vector(e.axis) &&
           r.separator() && r.number(e.halfTurns);
}

bool readObstacleRest(Reader& r, ObstacleEntry& e)
{
    return r.separator() && r.vector(e.offset) && r.separator() && r.separator() &&
           r.vector(e.axis) && r.separator() && r.number(e.halfTurns);
}

// Grid cell to world position: the integer product comes first, so cell 1 is exactly 50 units.
// Formed in 64 bits, so that no cell coordinate the stream accepts can overflow it.
float cellToWorld(int cell)
{
    return static_cast<float>(static_cast<long long>(cell) * GRID_STEP) * TUNNEL_SCALE;
}

SceneGraphObject* buildPiece(const PieceEntry& e, SGOManager& manager, Reader& r)
{
    auto* piece = new SceneGraphObject;
    piece->setRegion(true);
    piece->setStatic(true);
    piece->setKind(KIND_SCENERY);
    piece->setId(app::takeObjectId());
    piece->setPosition(cellToWorld(e.cell[0]), cellToWorld(e.cell[1]), cellToWorld(e.cell[2]));
    piece->setScale(TUNNEL_SCALE, TUNNEL_SCALE, TUNNEL_SCALE);
    const float angle = e.halfTurns * PI;
    const int usage = DISPLAY_SHAPE | COLLISION_SHAPE;
    if (e.type == "S" || e.type == "I") {
        app::loadSceneMesh(*piece, e.type == "S" ? "CubeS.wrl" : "CubeI.wrl", usage);
        piece->setOrientation(e.axis, angle);
    } else if (e.type == "L" || e.type == "R") {
        // One corner mesh serves both turns: R is L given a half turn about its own z.
        app::loadSceneMesh(*piece, "CubeL.wrl", usage);
        piece->setOrientation(SbVec3f(1, 0, 0), THREE_QUARTER_TURNS);
        if (e.type == "R") piece->rotate(SbVec3f(0, 0, 1), PI);
        piece->rotate(e.axis, angle);
    } else {
        r.warn("piece " + std::to_string(r.pieceNumber) + " has the unknown type '" + e.type +
               "'; it is built without a mesh");
    }
    manager.addObject(piece);
    return piece;
}

void buildObstacle(const ObstacleEntry& e, SbVec3f piecePosition, bool drifting,
                   SGOManager& manager)
{
    auto* obstacle = new SceneGraphObject;
    if (drifting) {
        obstacle->setContactTest(1);
        obstacle->setKind(KIND_BODY);
    } else {
        obstacle->setStatic(true);
        obstacle->setContactTest(2);
        obstacle->setKind(KIND_SCENERY);
    }
    obstacle->setId(app::takeObjectId());
    obstacle->setPosition(piecePosition + e.offset);
    float scale = TUNNEL_SCALE;
    if (drifting) {
        // Three draws, in this order: z, y, x.
        const float vz = static_cast<float>(app::randomUpTo(DRIFT_SPEED));
        const float vy = static_cast<float>(app::randomUpTo(DRIFT_SPEED));
        const float vx = static_cast<float>(app::randomUpTo(DRIFT_SPEED));
        obstacle->setVelocity(vx, vy, vz);
        scale = TUNNEL_SCALE / 2;
    }
    obstacle->setScale(scale, scale, scale);
    app::loadSceneMesh(*obstacle, e.mesh.c_str(), DISPLAY_SHAPE | COLLISION_SHAPE);
    obstacle->setOrientation(e.axis, e.halfTurns * PI);
    manager.addObject(obstacle);
}

// Reads one obstacle list up to its END and builds its entries. False when the reading stopped
// before the END.
bool readObstacleList(Reader& r, const SceneGraphObject& piece, bool drifting,
                      SGOManager& manager, TunnelSummary& summary)
{
    const char* const list = drifting ? "drifting" : "fixed";
    // The offsets are in units of the piece's half width: the maximum x of its scaled bounds.
    const float unit = piece.getBound(3);
    std::string name;
    while (true) {
        if (!r.word(name)) {
            r.warn("the " + std::string(list) + " obstacle list of piece " +
                   std::to_string(r.pieceNumber) + " has no END");
            return false;
        }
        if (name == "END") return true;
        ObstacleEntry e;
        e.mesh = name;
        if (!readObstacleRest(r, e)) {
            r.warn("the " + std::string(list) + " obstacle '" + name + "' of piece " +
                   std::to_string(r.pieceNumber) + " is cut short; it is dropped");
            return false;
        }
        e.offset *= unit;
        buildObstacle(e, piece.getPosition(), drifting, manager);
        ++(drifting ? summary.movingObstacles : summary.fixedObstacles);
    }
}

}  // namespace

TunnelSummary buildTunnel(std::istream& in, SGOManager& manager, std::ostream& warnings,
                          const std::string& source)
{
    Reader r{in, warnings, source};
    TunnelSummary summary;
    std::string word;
    while (r.word(word)) {
        if (word == "/*") {
            std::string skipped;
            bool closed = false;
            while (!closed && r.word(skipped)) closed = skipped == "*/";
            if (!closed) {
                r.warn("a comment is not closed");
                summary.complete = false;
            }
            continue;
        }
        ++r.pieceNumber;
        PieceEntry e;
        e.type = word;
        if (!readPieceRest(r, e)) {
            r.warn("the header of piece " + std::to_string(r.pieceNumber) + " ('" + word +
                   "') is cut short; it is dropped");
            summary.complete = false;
            break;
        }
        const SceneGraphObject* piece = buildPiece(e, manager, r);
        ++summary.pieces;
        if (!readObstacleList(r, *piece, false, manager, summary) ||
            !readObstacleList(r, *piece, true, manager, summary)) {
            summary.complete = false;
            break;
        }
    }
    return summary;
}

TunnelSummary loadTunnel(const std::string& path, SGOManager& manager)
{
    std::ifstream in(path);
    if (!in) return TunnelSummary();
    return buildTunnel(in, manager, std::cerr, path);
}

}  // namespace gauntlet
