#pragma once

// The tunnel of the game: cube-shaped pieces on a grid of 50 units, each carrying a list of fixed
// obstacles and a list of drifting ones, read from a text file at start-up.
//
// File grammar (tokens are read with the stream extractors; line breaks mean nothing):
//
//   file     := { comment | piece }
//   comment  := "/*" { word } "*/"                      (only where a piece can start)
//   piece    := type sep int int int sep sep num num num sep num
//               { obstacle } "END" { obstacle } "END"   (fixed list, then drifting list)
//   obstacle := mesh sep num num num sep sep num num num sep num
//
// A separator is any single non-blank character. `type` is S, I, L or R; the three integers are
// the piece's grid cell; then come a rotation axis and an angle in half turns. An obstacle's
// position is given relative to its piece in units of the piece's half width.
//
// Reading stops at the end of the file or at the first token that cannot be read; an entry that
// is cut short is dropped with a warning.

#include <iosfwd>
#include <string>

class SGOManager;

namespace gauntlet {

const float TUNNEL_SCALE = 0.1f;  // pieces and fixed obstacles are drawn at a tenth of mesh size
const int GRID_STEP = 500;        // mesh units between neighbouring cells: 50 world units

// What a read built.
struct TunnelSummary
{
    int pieces = 0;
    int fixedObstacles = 0;
    int movingObstacles = 0;
    bool complete = true;  // false when the reading stopped inside a piece or a comment
};

// Reads a tunnel description and builds it into `manager`, in file order: each piece and each
// obstacle is created, takes the next object identifier and is added as soon as its entry has
// been read. Warnings about an incomplete file go to `warnings`, prefixed with `source`.
TunnelSummary buildTunnel(std::istream& in, SGOManager& manager, std::ostream& warnings,
                          const std::string& source);

// The same for a file; a file that cannot be opened builds nothing and says nothing.
TunnelSummary loadTunnel(const std::string& path, SGOManager& manager);

}  // namespace gauntlet
