#include "apps/gauntlet/view.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/followcamera.h"
#include "shell/keyboardstate.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <algorithm>

namespace gauntlet {

ViewState view;

void viewKeys()
{
    KeyboardState& keys = *app::keyboardState;
    if (app::latchedPress(keys.isDown(KEY_V), view.latchV)) {
        if (!view.viewFlag) {
            app::manager->controlCameraBody();
            view.viewFlag = true;
        } else {
            app::manager->controlFighter();
            view.viewFlag = false;
            view.distanceSetting = 16;
            view.heightSetting = 1;
        }
    }
    if (app::latchedPress(keys.isDown(KEY_C), view.latchC)) {
        view.distanceSetting += 2;
        if (view.distanceSetting > 30) view.distanceSetting = 0;
    }
    if (app::latchedPress(keys.isDown(KEY_X), view.latchX)) {
        view.heightSetting += 2;
        if (view.heightSetting > 8) view.heightSetting = -8;
    }
    if (keys.isDown(KEY_TAB)) {
        // An aiming view from slightly below.
        app::camera->setDistance(8);
        app::camera->setHeight(-2);
    } else {
        app::camera->setDistance(static_cast<float>(view.distanceSetting));
        app::camera->setHeight(static_cast<float>(view.heightSetting));
    }
}

namespace {

// How far in front of a wall the camera stays when the wall would stand between it and the craft.
const float WALL_MARGIN = 1.0f;

bool isTunnelPiece(const SceneGraphObject& obj)
{
    return obj.isRegion() && obj.isStatic();
}

// A camera that `follow` put behind a wall of the tunnel would show the wall's back instead of
// the craft: it comes forward along its line to the craft, to just in front of the wall.
void keepInFrontOfWalls(const SbVec3f& craft)
{
    SoPerspectiveCamera& camera = *app::camera->getCamera();
    SbVec3f back = camera.position.getValue() - craft;
    const float distance = back.length();
    if (!(distance > WALL_MARGIN)) return;
    back /= distance;
    const SGOManager::RayHit wall = app::manager->pick(craft, back, distance, isTunnelPiece);
    if (wall.index >= 0) camera.position = craft + back * std::max(0.0f, wall.distance - WALL_MARGIN);
}

}  // namespace

void updateCamera()
{
    SceneGraphObject* target = app::manager->getControlled();
    if (!target) return;
    app::camera->aim(target->getControlOrientation());
    app::camera->follow(target->getPosition());
    keepInFrontOfWalls(target->getPosition());
}

}  // namespace gauntlet
