#include "apps/cage/cage.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/followcamera.h"
#include "shell/keyboardstate.h"
#include "shell/objectlight.h"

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

// R lowers the damping only while it is above this bound.
const double DAMPING_FLOOR = 0.1;

const Table* content = nullptr;

// Builds the bodies and aims the camera once, from the camera body; the view never moves again.
void buildContent()
{
    buildScene(*app::manager, *content, app::objectLight, app::nextObjectId);
    SceneGraphObject* view = app::manager->getControlled();
    if (!view) return;
    app::camera->aim(view->getControlOrientation());
    app::camera->follow(view->getPosition());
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

int runCage(int argc, char** argv, const Table& table)
{
    content = &table;
    const app::Program program{HELP_TEXT, DAMPING_FLOOR, buildContent, nullptr, gravityKeys};
    return app::run(argc, argv, program);
}

}  // namespace cage
