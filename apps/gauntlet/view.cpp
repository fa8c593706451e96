#include "apps/gauntlet/view.h"

#include "engine/scenegraphobject.h"
#include "engine/sgomanager.h"
#include "shell/app.h"
#include "shell/followcamera.h"
#include "shell/keyboardstate.h"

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

void updateCamera()
{
    SceneGraphObject* target = app::manager->getControlled();
    if (!target) return;
    app::camera->aim(target->getControlOrientation());
    app::camera->follow(target->getPosition());
}

}  // namespace gauntlet
