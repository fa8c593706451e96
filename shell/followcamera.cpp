#include "shell/followcamera.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <cmath>

FollowCamera::FollowCamera()
{
    camera = new SoPerspectiveCamera;
    camera->ref();
    camera->nearDistance = 0.1f;
    camera->farDistance = 4096.0f;
}

FollowCamera::~FollowCamera()
{
    camera->unref();
}

void FollowCamera::aim(SbRotation rotation)
{
    SbVec3f up;
    rotation.multVec(SbVec3f(0, 1, 0), up);
    if (!(up.length() > 0)) up.setValue(0, 1, 0);
    // A Coin camera looks along its local −z: a half turn about the object's up makes it look
    // along the object's +z, keeping the object's up.
    SbRotation r = rotation;
    r *= SbRotation(up, static_cast<float>(M_PI));
    camera->orientation = r;
}

void FollowCamera::follow(SbVec3f position)
{
    const SbVec3f offset(0, height, distance);
    SbVec3f lookat;
    camera->orientation.getValue().multVec(offset, lookat);
    if (!(lookat.length() > 0)) lookat = offset;
    camera->position = position + lookat;
}
