/*
 * Makes the manager that the shared manager and root refer to, at start-up and for each restart,
 * with the same camera and contact settings both times.
 */
#include "shell/restart.h"

#include "engine/sgomanager.h"
#include "shell/contactkeys.h"
#include "shell/followcamera.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <cstdlib>

namespace app {

namespace {

SGOManager* newManager()
{
    auto* fresh = new SGOManager;
    fresh->setCamera(camera->getCamera());
    contactkeys::apply(*fresh, settings.restitution, settings.friction);
    return fresh;
}

}  // namespace

void createManager()
{
    manager = newManager();
    root->addChild(manager->getRoot());
}

bool restartScene(bool (*build)())
{
    SGOManager* old = manager;
    manager = newManager();
    root->replaceChild(old->getRoot(), manager->getRoot());
    old->deleteAllObjects();
    delete old;
    // Reset before build runs, so that it meets the same identifiers and random sequence each
    // time.
    nextObjectId = 0;
    std::srand(startSeed);
    return build();
}

}  // namespace app
