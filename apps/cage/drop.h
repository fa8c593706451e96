#pragma once

// B in the box programs: one more body at a free place in the upper half of the box, with the
// run's random velocity. Which body: the program's own in turn (the rows of its table that are
// neither the box nor the camera body: cage-blocks a cube, cage-shapes the next shape,
// cage-craft an aircraft), or, when the run added meshes with --add, those meshes in turn.

#include "apps/cage/scene.h"

#include <string>
#include <vector>

class SGOManager;

namespace cage {

class Dropper
{
public:
    // What is dropped: the bodies of `table`, or the meshes of `addedFiles` when there are any.
    void setContent(const Table& table, const std::vector<std::string>& addedFiles);
    // The next body in turn, with the identifier `nextId++`. False, with `error` set to one line
    // and nothing added, when there is no room for it (or its mesh cannot be read); the turn
    // passes all the same.
    bool drop(SGOManager& manager, int& nextId, std::string& error);
    // The turn starts again from the first (a restart).
    void restart() { turn = 0; }

private:
    bool dropRow(SGOManager& manager, const BodyRow& row, int& nextId, std::string& error);

    std::vector<const BodyRow*> rows;
    std::vector<std::string> files;
    size_t turn = 0;
};

}  // namespace cage
