#pragma once

// --add FILE[:N]: a mesh of the user's, annotated with its mass properties (by `inertial`), put
// into the box as one more body, or N: kind 5, mass 1, at free places inside the box, with a small
// random velocity from the run's seed. A mesh larger than the shipped bodies is scaled down to
// their size; a smaller one keeps its own. The bodies of one file share the mesh's nodes,
// whether one --add, several or the drop key added them (a file changed since is read anew).

#include <Inventor/SbVec3f.h>

#include <string>
#include <unordered_map>
#include <vector>

class SGOManager;

namespace cage {

const float ADDED_MASS = 1;
const float MAX_ADDED_RADIUS = 5;  // world units: a fifth of the box's half width

struct Ball
{
    SbVec3f centre;
    float radius;
};

// Places for balls of one radius inside the box from `low` to `high` (world frame), clear of
// every ball of `others`, of the walls and of one another, handed out one at a time. They are
// the points of a regular lattice of 7 per axis, nearest the box's centre first, and after them
// those of a lattice as fine as the balls allow (at most FINE_LATTICE per axis), again nearest
// the centre first; so the first places do not depend on how large the ball is.
class FreePlaces
{
public:
    static constexpr int FINE_LATTICE = 40;

    FreePlaces(SbVec3f low, SbVec3f high, float radius, const std::vector<Ball>& others);
    // The next free place, which is then taken. False when there is none left.
    bool take(SbVec3f& place);

private:
    bool nextLattice();
    bool clear(const SbVec3f& p) const;
    void occupy(const Ball& ball);
    long cellKey(int x, int y, int z) const;
    void cellOf(const SbVec3f& p, int cell[3]) const;

    float radius;
    SbVec3f centre;
    float from[3] = {}, to[3] = {};      // where the ball's centre may be
    int lattices = 0;                    // lattices offered so far; 2 when done
    float cellSize = 1;                  // no ball that can touch a place lies beyond the next cell
    std::vector<SbVec3f> candidates;     // of the lattice being offered, in the order offered
    size_t next = 0;
    std::unordered_map<long, std::vector<Ball>> cells;  // the balls, given and placed, by cell
};

// The place for a ball of `radius` inside the box from `low` to `high` (world frame) that is
// FreePlaces' first: nearest the box's centre among the points of a regular lattice and clear of
// every ball of `others` and of the walls. False when there is none.
bool findFreePlace(SbVec3f low, SbVec3f high, float radius, const std::vector<Ball>& others,
                   SbVec3f& place);

// The balls of the manager's bodies (not the regions), and the inside of its first region object
// (the box); false when it has none.
std::vector<Ball> bodyBalls(const SGOManager& manager);
bool boxInside(const SGOManager& manager, SbVec3f& low, SbVec3f& high);

// The velocity a body added or dropped into the box starts with: three draws from the run's
// random numbers, in this order: x, y, z, each from -2 up to 2 units per second.
SbVec3f randomVelocity();

// Reads `file`, checks its annotation, and adds `count` bodies of it to `manager` at free places
// inside the manager's first region object (the box), or its upper half, with the identifiers
// `nextId++`. False, with `error` set to one line, when the file cannot be read or has no usable
// annotation (nothing added), or when the box has no room for all of them (those that found room
// stay).
bool addMeshBody(SGOManager& manager, const std::string& file, int& nextId, std::string& error,
                 long count = 1, bool upperHalf = false);

}  // namespace cage
