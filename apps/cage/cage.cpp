#include "apps/cage/cage.h"

#include "apps/cage/addedbody.h"
#include "apps/cage/drop.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/followcamera.h"
#include "shell/keyboardstate.h"
#include "shell/objectlight.h"

#include <cstdio>
#include <iostream>

namespace cage {
namespace {

const char* const HELP_TEXT =
    "Tuto nápovědu vyvoláte opětovným stisknutím klavesy H/h nebo F1\n"
    "\n"
    "Ostatni nastavení:\n"
    "\n"
    "Zvýšení odporu prostředí\t\tT\n"
    "Snížení odporu prostředí\t\tR\n"
    "Zapnutí gravitace\t\t\tG+Sipka dolů\n"
    "Vypnutí gravitace\t\t\tG+Sipka nahoru\n"
    "\n";

// The box programs' own keys for --help, in English; H, T, R and the shell's keys follow them.
const char* const KEYS =
    "  G + Down arrow      gravity on\n"
    "  G + Up arrow        gravity off\n";

// Bodies of one mesh drawn together once this many wear it (--add FILE:N): a box filled with
// thousands is drawn in a few calls, not one traversal and draw a body.
const int SHARED_DRAWING = 32;

// R lowers the damping only while it is above this bound.
const double DAMPING_FLOOR = 0.1;

const Table* content = nullptr;
const char* programName = nullptr;
Dropper dropper;
bool dropRefused = false;  // the last drop found no room: said once until one succeeds

// Builds the bodies, and those of --add, and aims the camera once, from the camera body; the
// program never moves it again (the shell's orbit view may).
bool buildContent()
{
    app::manager->drawSharedMeshesTogether(SHARED_DRAWING);
    buildScene(*app::manager, *content, app::objectLight, app::nextObjectId);
    std::vector<std::string> addedFiles;
    for (const options::AddedMesh& added : app::settings.added) {
        std::string error;
        if (!addMeshBody(*app::manager, added.file, app::nextObjectId, error, added.count)) {
            std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
            return false;
        }
        addedFiles.push_back(added.file);
    }
    dropper.setContent(*content, addedFiles);
    dropRefused = false;
    SceneGraphObject* view = app::manager->getControlled();
    if (!view) return true;
    app::camera->aim(view->getControlOrientation());
    app::camera->follow(view->getPosition());
    return true;
}

bool dropBody()
{
    std::string error;
    const bool dropped = dropper.drop(*app::manager, app::nextObjectId, error);
    if (!dropped && !dropRefused) std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
    dropRefused = !dropped;
    return dropped;
}

}  // namespace

void gravityKeys()
{
    KeyboardState& keys = *app::keyboardState;
    if (!keys.isDown(KEY_G)) return;
    if (keys.isDown(KEY_UP)) {
        app::manager->setGravity(0, 0, 0);
        std::cout << "gravitace vypnuta" << std::endl;
    }
    if (keys.isDown(KEY_DOWN)) {
        app::manager->setGravity(0, -10, 0);
        std::cout << "gravitace zapnuta" << std::endl;
    }
}

int runCage(int argc, char** argv, const char* name, const char* summary, const Table& table)
{
    content = &table;
    programName = name;
    const app::Program program{{name, summary, KEYS, true}, HELP_TEXT, DAMPING_FLOOR, buildContent,
                               nullptr, gravityKeys, nullptr, dropBody};
    return app::run(argc, argv, program);
}

}  // namespace cage
