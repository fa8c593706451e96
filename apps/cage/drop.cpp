/*
 * Puts one more body into the upper half of the box, taking the sources in turn. Until setContent
 * has run there is nothing to drop; after it, drop sends an added file to addMeshBody or a table
 * row to dropRow. The rows are kept as pointers, so the table must outlive the Dropper.
 */
#include "apps/cage/drop.h"

#include "apps/cage/addedbody.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"

namespace cage {

void Dropper::setContent(const Table& table, const std::vector<std::string>& addedFiles)
{
    rows.clear();
    for (const BodyRow& row : table)
        if (!row.regionAndStatic && !row.isCameraBody) rows.push_back(&row);
    files = addedFiles;
    turn = 0;
}

bool Dropper::drop(SGOManager& manager, int& nextId, std::string& error)
{
    const size_t count = files.empty() ? rows.size() : files.size();
    if (count == 0) {
        error = "there is nothing to drop";
        return false;
    }
    // A body that finds no room gives its turn to the next, which may be smaller.
    const size_t which = turn++ % count;
    return files.empty() ? dropRow(manager, *rows[which], nextId, error)
                         : addMeshBody(manager, files[which], nextId, error, 1, true);
}

bool Dropper::dropRow(SGOManager& manager, const BodyRow& row, int& nextId, std::string& error)
{
    SbVec3f low, high;
    if (!boxInside(manager, low, high)) {
        error = "there is no box to drop into";
        return false;
    }
    low[1] = (low[1] + high[1]) / 2;
    // Built before a place is sought, because the search needs the radius the body has once its
    // mesh is loaded. nextId moves on only after a place is found, so a failed drop uses up no
    // identifier.
    SceneGraphObject* body = buildBody(row, nextId);
    if (!body) {
        error = std::string("cannot read the mesh ") + row.mesh;
        return false;
    }
    SbVec3f place;
    if (!findFreePlace(low, high, body->getRadius(), bodyBalls(manager), place)) {
        error = std::string("no free place in the upper half of the box for ") + row.mesh;
        delete body;
        return false;
    }
    ++nextId;
    body->setPosition(place);
    body->setVelocity(randomVelocity());
    manager.addObject(body);
    return true;
}

}  // namespace cage
