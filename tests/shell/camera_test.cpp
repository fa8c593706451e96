// The follow camera's aim and follow.
#include "engine/scenegraphobject.h"
#include "shell/followcamera.h"

#include <Inventor/nodes/SoPerspectiveCamera.h>
#include "shell/orbitview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares component by component with an absolute tolerance, since rotated float vectors seldom
// match exactly.
void expectVec(SbVec3f actual, SbVec3f expected)
{
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "component " << i;
}

// An Inventor camera looks along its local -z axis, so turning that axis by the orientation gives
// the view direction in world space.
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
    // One radian keeps the craft's forward axis off the world axes, so a swapped or negated
    // component shows.
    craft.setOrientation(SbVec3f(0, 1, 0), 1.0f);
    craft.setPosition(5, 6, 7);
    FollowCamera camera;
    camera.setDistance(16);
    camera.setHeight(1);
    // The offsets lie along the craft's own axes, but follow receives only a position; the
    // orientation has to come from this earlier call.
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
    // Unturned, the body faces +z, so half a turn about y makes it face -z, from z = 70 towards
    // the origin.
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

// The orbit view: a right drag turns the camera about the centre, still looking at it; zoom
// changes its distance; Home gives back the first view exactly; untouched, the camera is the
// program's.
TEST(OrbitView, TurnsAboutTheCentreZoomsAndComesHome)
{
    auto* node = new SoPerspectiveCamera;
    // Inventor nodes start with a reference count of zero; this reference keeps the node alive
    // until the unref at the end deletes it.
    node->ref();
    SoPerspectiveCamera& camera = *node;
    camera.position = SbVec3f(0, 0, 70);
    const SbVec3f centre(0, 0, 0);
    OrbitView orbit;
    // The view stored here, 70 units from the centre, is the one Home returns to.
    orbit.takeFirstView(camera, centre);
    camera.position = SbVec3f(1, 2, 3);  // the program's own business while nothing is turned
    orbit.frame(camera, false, 0, 0, 0, 0, false);
    EXPECT_EQ(camera.position.getValue(), SbVec3f(1, 2, 3));

    // The first frame of a drag only notes where the cursor is. If it turned the view too, the
    // angle below would not be exactly 1 radian.
    orbit.frame(camera, true, 100, 100, 0, 0, false);
    orbit.frame(camera, true, 200, 100, 0, 0, false);  // 100 pixels: a turn of 1 radian
    const SbVec3f turned = camera.position.getValue();
    EXPECT_NEAR((turned - centre).length(), 70, 1e-3f);
    // The angle is measured about y from +z: -1 puts the camera near x = -58.9, z = 37.8. The turn
    // starts from the first view, not from the (1, 2, 3) set above.
    EXPECT_NEAR(std::atan2(turned[0], turned[2]), -1, 1e-4f);
    SbVec3f look;
    camera.orientation.getValue().multVec(SbVec3f(0, 0, -1), look);
    EXPECT_NEAR(look.dot((centre - turned) / 70), 1, 1e-5f) << "still looking at the centre";

    orbit.frame(camera, false, 0, 0, 0, 1, false);  // - once
    // Zooming out once divides the distance by ZOOM_STEP and needs no drag.
    EXPECT_NEAR((camera.position.getValue() - centre).length(), 70 / OrbitView::ZOOM_STEP, 1e-3f);
    orbit.frame(camera, false, 0, 0, 0, 0, true);
    // Compared exactly: Home has to put back the stored values, as undoing the turn and zoom would
    // leave rounding errors.
    EXPECT_EQ(camera.position.getValue(), SbVec3f(0, 0, 70));
    EXPECT_EQ(camera.orientation.getValue(), SbRotation());
    EXPECT_FALSE(orbit.turned());
    node->unref();
}

}  // namespace
