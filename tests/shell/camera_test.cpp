// The follow camera's aim and follow.
#include "engine/scenegraphobject.h"
#include "shell/followcamera.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <gtest/gtest.h>

namespace {

void expectVec(SbVec3f actual, SbVec3f expected)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

SbVec3f viewDirection(const FollowCamera& camera)
{
    SbVec3f d;
    camera.getCamera()->orientation.getValue().multVec(SbVec3f(0, 0, -1), d);
    return d;
}

SbVec3f viewUp(const FollowCamera& camera)
{
    SbVec3f d;
    camera.getCamera()->orientation.getValue().multVec(SbVec3f(0, 1, 0), d);
    return d;
}

TEST(FollowCamera, Construction)
{
    FollowCamera camera;
    EXPECT_FLOAT_EQ(camera.getCamera()->nearDistance.getValue(), 0.1f);
    EXPECT_FLOAT_EQ(camera.getCamera()->farDistance.getValue(), 4096);
    EXPECT_FLOAT_EQ(camera.getDistance(), 4);
    EXPECT_FLOAT_EQ(camera.getHeight(), 1);
}

TEST(FollowCamera, SitsBehindAndAboveLookingForward)
{
    SceneGraphObject craft;
    craft.setOrientation(SbVec3f(0, 1, 0), 1.0f);
    craft.setPosition(5, 6, 7);
    FollowCamera camera;
    camera.setDistance(16);
    camera.setHeight(1);
    camera.aim(craft.getControlOrientation());
    camera.follow(craft.getPosition());
    expectVec(viewDirection(camera), craft.dirVec());
    expectVec(viewUp(camera), craft.upVec());
    expectVec(camera.getCamera()->position.getValue(),
              craft.getPosition() + craft.upVec() * 1 - craft.dirVec() * 16);
}

TEST(FollowCamera, CockpitViewWithZeroOffsets)
{
    SceneGraphObject cameraBody;
    cameraBody.setOrientation(SbVec3f(0, 1, 0), 3.1415927f);
    cameraBody.setPosition(0, 0, 70);
    FollowCamera camera;
    camera.setDistance(0);
    camera.setHeight(0);
    camera.aim(cameraBody.getControlOrientation());
    camera.follow(cameraBody.getPosition());
    expectVec(camera.getCamera()->position.getValue(), SbVec3f(0, 0, 70));
    expectVec(viewDirection(camera), SbVec3f(0, 0, -1));  // towards the box's centre
}

}  // namespace
