#include "shell/viewray.h"

#include "shell/windowsystem.h"

#include <Inventor/SbLine.h>
#include <Inventor/SbVec2f.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/nodes/SoCamera.h>

ViewRay cursorRay(const SoCamera& camera)
{
    const windowsystem::ViewPoint at = windowsystem::cursorInView();
    // The view volume as the render area draws it: Coin widens the camera's to the area's shape.
    SbViewVolume volume = camera.getViewVolume(at.aspect);
    if (at.aspect < 1) volume.scale(1 / at.aspect);
    SbLine line;
    volume.projectPointToLine(SbVec2f(at.x, at.y), line);
    SbVec3f direction = line.getDirection();
    direction.normalize();
    return ViewRay{line.getPosition(), direction, at.inside};
}
