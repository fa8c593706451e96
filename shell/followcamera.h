#pragma once

#include <Inventor/SbRotation.h>
#include <Inventor/SbVec3f.h>

class SoPerspectiveCamera;

// The scene's one camera, placed behind and above a simulated object and looking along the
// object's forward direction. Call aim before follow in the same frame.
class FollowCamera
{
public:
    FollowCamera();
    ~FollowCamera();
    FollowCamera(const FollowCamera&) = delete;
    FollowCamera& operator=(const FollowCamera&) = delete;

    SoPerspectiveCamera* getCamera() const { return camera; }
    void setDistance(float d) { distance = d; }
    void setHeight(float h) { height = h; }
    float getDistance() const { return distance; }
    float getHeight() const { return height; }
    // Looks along the local +z of the object whose control orientation is `rotation`.
    void aim(SbRotation rotation);
    // Places the camera `height` above and `distance` behind the object at `position`.
    void follow(SbVec3f position);

private:
    SoPerspectiveCamera* camera;  // referenced by the wrapper
    float distance = 4.0f;
    float height = 1.0f;
};
