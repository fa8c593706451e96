#include "tools/inertial/previewstate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace inertial {
namespace {

TEST(PreviewState, KeysActAlikeInBothCases)
{
    const struct {
        unsigned char key;
        PreviewAction action;
    } cases[] = {
        {27, PreviewAction::Quit},          {'q', PreviewAction::Quit},
        {'X', PreviewAction::Quit},         {'1', PreviewAction::PolygonPoint},
        {'2', PreviewAction::PolygonLine},  {'3', PreviewAction::PolygonFill},
        {'F', PreviewAction::FullScreen},   {'w', PreviewAction::Resize},
        {'z', PreviewAction::None},         {'4', PreviewAction::None},
    };
    for (const auto& c : cases) {
        PreviewState view;
        EXPECT_EQ(previewKey(view, c.key), c.action) << c.key;
    }
}

TEST(PreviewState, ToggleKeys)
{
    PreviewState view;
    EXPECT_TRUE(view.showOrigin);
    EXPECT_EQ(previewKey(view, 'a'), PreviewAction::Redraw);
    EXPECT_EQ(previewKey(view, 'K'), PreviewAction::Redraw);
    EXPECT_EQ(previewKey(view, 'n'), PreviewAction::Redraw);
    EXPECT_EQ(previewKey(view, 'O'), PreviewAction::Redraw);
    EXPECT_EQ(previewKey(view, 's'), PreviewAction::Redraw);
    EXPECT_TRUE(view.showAxes);
    EXPECT_TRUE(view.showSphere);
    EXPECT_FALSE(view.showOrigin);
    EXPECT_TRUE(view.showCentre);
    EXPECT_TRUE(view.shiftToCentre);
    previewKey(view, 'A');
    EXPECT_FALSE(view.showAxes);
}

TEST(PreviewState, DragsTurnAndZoomFromWhereTheLastDragEnded)
{
    PreviewState view;
    previewMouse(view, MouseButton::Left, true, 100, 100);
    EXPECT_TRUE(previewMotion(view, 130, 90));
    EXPECT_EQ(view.rotY, 30);
    EXPECT_EQ(view.rotX, -10);
    previewMouse(view, MouseButton::Left, false, 130, 90);
    EXPECT_FALSE(previewMotion(view, 0, 0));  // no button held
    previewMouse(view, MouseButton::Left, true, 0, 0);
    previewMotion(view, 5, 5);
    EXPECT_EQ(view.rotY, 35);
    EXPECT_EQ(view.rotX, -5);
    previewMouse(view, MouseButton::Left, false, 5, 5);

    previewMouse(view, MouseButton::Right, true, 50, 200);
    previewMotion(view, 60, 240);  // downward: closer
    EXPECT_EQ(view.zoom, 40);
    previewMouse(view, MouseButton::Right, false, 60, 240);
    previewMouse(view, MouseButton::Right, true, 0, 10);
    previewMotion(view, 0, 0);
    EXPECT_EQ(view.zoom, 30);
    EXPECT_EQ(view.rotY, 35);  // zooming leaves the turn alone
    previewMouse(view, MouseButton::Other, true, 0, 0);
    EXPECT_EQ(view.dragMode, 2);
}

// A pixel of drag changes the eye distance by the same fraction near and far, at any mesh
// size; the wheel zooms as a short drag does; the eye stops outside the bounding sphere and
// within the depth range, and a drag back moves it at once.
TEST(PreviewState, ZoomIsProportionalToTheDistanceAndStopsOutsideTheMesh)
{
    for (const float radius : {1e-6f, 1.0f, 3e5f}) {
        SCOPED_TRACE(radius);
        PreviewState view;
        startView(view, radius);
        EXPECT_FLOAT_EQ(eyeDistance(view), view.distance);
        previewMouse(view, MouseButton::Right, true, 0, 100);
        previewMotion(view, 0, 110);  // ten pixels down: nearer by about a tenth
        const float ten = eyeDistance(view);
        EXPECT_NEAR(ten / view.distance, std::exp(-0.1), 1e-6);
        previewMotion(view, 0, 120);
        EXPECT_NEAR(eyeDistance(view) / ten, ten / view.distance, 1e-6);
        // Far down: the eye stops just outside the bounding sphere.
        previewMotion(view, 0, 100000);
        EXPECT_NEAR(eyeDistance(view), view.nearest, 0.01 * view.nearest);
        EXPECT_GT(view.nearest, 1.02f * radius);
        const int stopped = view.zoom;
        previewMotion(view, 0, 99990);  // ten pixels back: farther at once
        EXPECT_EQ(view.zoom, stopped - 10);
        EXPECT_GT(eyeDistance(view), view.nearest);
        previewMouse(view, MouseButton::Right, false, 0, 99990);
        // Far up: within the depth range (the far plane is 40 times the start distance).
        previewMouse(view, MouseButton::Right, true, 0, 0);
        previewMotion(view, 0, -100000);
        EXPECT_LE(eyeDistance(view), 20.0f * view.distance * 1.0001f);
        previewMouse(view, MouseButton::Right, false, 0, -100000);

        // The wheel: up nearer, down farther, as kWheelPixels of drag.
        PreviewState wheel;
        startView(wheel, radius);
        previewMouse(wheel, MouseButton::WheelUp, true, 0, 0);
        previewMouse(wheel, MouseButton::WheelUp, false, 0, 0);
        EXPECT_EQ(wheel.zoom, kWheelPixels);
        previewMouse(wheel, MouseButton::WheelDown, true, 0, 0);
        previewMouse(wheel, MouseButton::WheelDown, true, 0, 0);
        EXPECT_EQ(wheel.zoom, -kWheelPixels);
        EXPECT_EQ(wheel.dragMode, 0);
    }
}

TEST(PreviewState, StartDistanceKeepsTheWholeMeshInView)
{
    // The bounding sphere (1.02 times the radius) must fit in the 45-degree
    // view with room to spare, at any size.
    const double halfAngle = std::acos(-1.0) / 8;
    for (const float radius : {0.01f, 1.0f, 17.0f, 300.0f, 40000.0f}) {
        const double seen = std::asin(1.02 * radius / startDistance(radius));
        EXPECT_LT(seen, halfAngle) << radius;
        EXPECT_GT(seen, 0.8 * halfAngle) << radius;  // and not a dot
    }
    for (const float none : {-1.0f, 0.0f, std::nanf("")}) EXPECT_EQ(startDistance(none), 50.0f);
}

}  // namespace
}  // namespace inertial
