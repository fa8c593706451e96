#include "apps/gauntlet/game.h"

#include "apps/gauntlet/steering.h"
#include "apps/gauntlet/tunnel.h"
#include "apps/gauntlet/view.h"
#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/datapaths.h"
#include "shell/keyboardstate.h"
#include "shell/mousebuttonstate.h"
#include "shell/objectlight.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace gauntlet {

const char* const TUNNEL_FILE = "tunel.txt";

namespace {

const float PI = 3.1415927f;
const float QUARTER_TURN = 1.5707964f;
const int BOTH_SHAPES = DISPLAY_SHAPE | COLLISION_SHAPE;

const float MISSILE_SPEED = 50;     // units per second over the launching craft's velocity
const float MISSILE_DROP = 2;       // units below the craft, along its up direction
const float MISSILE_SCALE = 0.02f;

int fireLatch = 0;  // shared by F and mouse button 1

// The attitude a missile leaves with, before its quarter turn about the craft's left axis.
//
// The missile mesh is modelled to leave the fighter point first under the launch rule: the
// fighter's orientation, then a quarter turn about its left. The fighter's heading, though, is
// its orientation turned by two quarter turns, so the same rule applied to the orientation of any
// other craft stands the missile across its path, reaching from 2 units below the craft's centre
// up into the craft: it detonates on its own launcher at once, and a shot from the camera body
// could never reach anything. A missile from any other craft therefore leaves as it would leave
// a fighter with that craft's heading.
SbRotation launchAttitude(const SceneGraphObject& craft)
{
    if (craft.getKind() == KIND_FIGHTER) return craft.getOrientation();
    // The fighter's heading is its orientation turned by −π/2 about its up, then π/2 about its
    // forward axis; undo the two turns in reverse order.
    SbRotation fighter(SbVec3f(0, 1, 0), QUARTER_TURN);
    fighter *= SbRotation(SbVec3f(0, 0, 1), -QUARTER_TURN);
    fighter *= craft.getControlOrientation();
    return fighter;
}

}  // namespace

SceneGraphObject* createFighter(SGOManager& manager, ObjectLight* light)
{
    auto* fighter = new SceneGraphObject;
    fighter->setBoundsTest(1);
    fighter->setKind(KIND_FIGHTER);
    fighter->setId(app::takeObjectId());
    fighter->setRadius(20);  // until the mesh's annotation gives the real one
    fighter->setPosition(0, 0, 0);
    fighter->setVelocity(0, 0, 0);
    const SbVec3f scale = SbVec3f(1, 1, 1) * 0.01f * 3;
    fighter->setScale(scale[0], scale[1], scale[2]);
    fighter->setMass(100);
    app::loadSceneMesh(*fighter, "Bomber.wrl", BOTH_SHAPES);
    if (light) fighter->addLight(light);
    fighter->rotate(SbVec3f(0, 1, 0), -QUARTER_TURN);
    fighter->rotate(SbVec3f(0, 0, 1), QUARTER_TURN);
    manager.addObject(fighter);
    manager.setFighter(fighter);
    return fighter;
}

SceneGraphObject* createCameraBody(SGOManager& manager)
{
    auto* body = new SceneGraphObject;
    body->setBoundsTest(1);
    body->setContactTest(2);
    body->setKind(KIND_CAMERA);
    body->setId(app::takeObjectId());
    body->setScale(1, 1, 1);
    body->setMass(100);
    app::loadSceneMesh(*body, "Camera.wrl", COLLISION_SHAPE);
    body->setPosition(0, 10, 20);
    body->setOrientation(SbVec3f(0, 1, 0), PI);
    manager.addObject(body);
    manager.setCameraBody(body);
    return body;
}

TunnelSummary buildGame(SGOManager& manager, ObjectLight* fighterLight, const std::string& tunnelFile)
{
    const TunnelSummary tunnel = loadTunnel(tunnelFile, manager);
    createFighter(manager, fighterLight);
    createCameraBody(manager);
    manager.controlFighter();
    view.distanceSetting = 16;
    view.heightSetting = 1;
    return tunnel;
}

SceneGraphObject* launchMissile(SGOManager& manager, const SceneGraphObject& craft,
                                std::ostream& out)
{
    out << "Start missile" << std::endl;
    auto* missile = new SceneGraphObject;
    missile->setBoundsTest(1);
    missile->setKind(KIND_MISSILE);
    missile->setId(app::takeObjectId());
    out << "ID: " << app::nextObjectId << std::endl;
    missile->setPosition(craft.getPosition() - MISSILE_DROP * craft.upVec());
    missile->setOrientation(launchAttitude(craft));
    missile->rotate(craft.leftVec(), QUARTER_TURN);
    missile->setVelocity(craft.getVelocity() + MISSILE_SPEED * craft.dirVec());
    missile->setScale(MISSILE_SCALE, MISSILE_SCALE, MISSILE_SCALE);
    missile->setMass(10);
    missile->loadMesh("Missile.wrl", BOTH_SHAPES, true);
    manager.addObject(missile);
    // It leaves from inside the craft's box, and a craft sinking or turning would run into it
    // at once: not until the two have once been apart.
    manager.ignoreUntilApart(missile, &craft);
    return missile;
}

SceneGraphObject* fireOnRequest(bool held, int& latch, SGOManager& manager, std::ostream& out)
{
    if (!app::latchedPress(held, latch)) return nullptr;
    // In the frame in which a missile has just destroyed the fighter there may be no craft left
    // to fire from; the end-of-game test follows later in the same frame.
    const SceneGraphObject* craft = manager.getControlled();
    if (!craft) return nullptr;
    return launchMissile(manager, *craft, out);
}

bool buildContent()
{
    view = ViewState();
    steering = SteeringState();
    fireLatch = 0;
    std::vector<std::string> tried;
    const std::string tunnel = datapaths::find(TUNNEL_FILE, tried);
    if (tunnel.empty()) {
        std::fprintf(stderr, "gauntlet: no tunnel: cannot find the tunnel file %s; looked for:\n%s",
                     TUNNEL_FILE, datapaths::describe(tried).c_str());
        return false;
    }
    if (buildGame(*app::manager, app::objectLight, tunnel).pieces == 0)
        std::fprintf(stderr, "gauntlet: %s holds no tunnel piece\n", tunnel.c_str());
    return true;
}

void overlayLines(std::vector<std::string>& lines)
{
    lines.push_back(steering.mode1 ? "mode 1 (no autopilot)" : "mode 2 (autopilot)");
    lines.push_back(steering.mouseSteering ? "steering by mouse" : "steering by keys");
    const SceneGraphObject* craft = app::manager->getControlled();
    char speed[64];
    if (craft)
        std::snprintf(speed, sizeof speed, "%s speed %.1f", view.viewFlag ? "camera body" : "fighter",
                      static_cast<double>(craft->getVelocity().length()));
    else
        std::snprintf(speed, sizeof speed, "no craft under control");
    lines.push_back(speed);
}

void frameSteps()
{
    const bool fire = app::mouseState->isDown(BUTTON_1) || app::keyboardState->isDown(KEY_F);
    fireOnRequest(fire, fireLatch, *app::manager, std::cout);
    steeringStep();
    if (app::manager->isFighterDestroyed()) {
        windowsystem::messageBox(app::mainWindow, "Fighter znicen raketou", "Konec");
        std::cout.flush();
        // The run ends after this frame as a closed window ends it, so that everything the run
        // was asked to leave behind is written (the statistics, the poses, the picture, the
        // recording's close).
        app::endRun();
        return;
    }
    updateCamera();
}

}  // namespace gauntlet
