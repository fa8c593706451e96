/*
 * Builds a small Coin graph whose leading nodes set the drawing state for whatever is added to the
 * layer later; the window form puts a camera ahead of them.
 */
#include "shell/drawlayer.h"

#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoOrthographicCamera.h>
#include <Inventor/nodes/SoPickStyle.h>
#include <Inventor/nodes/SoSwitch.h>

namespace drawlayer {

SoSwitch* makeSwitch(SoAnnotation*& layer)
{
    auto* graph = new SoSwitch;
    // This reference is the caller's to release; the layer lives only as the switch's child.
    graph->ref();
    graph->whichChild = SO_SWITCH_NONE;
    layer = new SoAnnotation;
    graph->addChild(layer);
    auto* light = new SoLightModel;
    light->model = SoLightModel::BASE_COLOR;
    layer->addChild(light);
    auto* pick = new SoPickStyle;
    pick->style = SoPickStyle::UNPICKABLE;
    layer->addChild(pick);
    return graph;
}

SoSwitch* makeWindowSwitch(SoAnnotation*& layer)
{
    SoSwitch* graph = makeSwitch(layer);
    auto* camera = new SoOrthographicCamera;
    camera->viewportMapping = SoCamera::LEAVE_ALONE;
    camera->height = 2;
    // First place, since a camera affects only what is traversed after it.
    layer->insertChild(camera, 0);
    return graph;
}

}  // namespace drawlayer
