// The frame loop's own pieces: pacing, the time step and frame rate, the shell keys, pause and
// single steps, the quiet switch and the overlay's text.
#include "shell/frameclock.h"
#include "shell/overlay.h"
#include "shell/pacing.h"
#include "shell/pause.h"
#include "shell/quiet.h"
#include "shell/shellkeys.h"
#include "shell/timescale.h"
#include "tests/shell/keyevent.h"

#include <Inventor/events/SoKeyboardEvent.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

namespace {

// A clock that moves only when the pacer sleeps or the test says a frame took time.
struct FakeTime
{
    double now = 100;
    std::vector<double> sleeps;
    FramePacer pacer(double fps)
    {
        return FramePacer(fps, [this] { return now; }, [this](double s) {
            sleeps.push_back(s);
            now += s;
        });
    }
};

TEST(FramePacer, FramesStartOnePeriodApart)
{
    FakeTime t;
    FramePacer pacer = t.pacer(50);  // 20 ms a frame
    std::vector<double> starts;
    // Frames whose work takes 5, 5, 30 (late), 5, 5 and 70 ms (a stall of over one period).
    for (double work : {0.005, 0.005, 0.030, 0.005, 0.005, 0.070, 0.005, 0.0}) {
        pacer.waitForFrame();
        starts.push_back(t.now);
        t.now += work;
    }
    const double expected[] = {100.000, 100.020, 100.040, 100.070, 100.080, 100.100, 100.170,
                               100.190};
    ASSERT_EQ(starts.size(), 8u);
    for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], expected[i], 1e-9) << i;
    // The late frame's 10 ms are made up by the next one; after the stall the schedule restarts.
}

TEST(FramePacer, NoRateMeansNoWaiting)
{
    for (double fps : {0.0, -5.0}) {
        FakeTime t;
        FramePacer pacer = t.pacer(fps);
        for (int i = 0; i < 10; ++i) pacer.waitForFrame();
        EXPECT_TRUE(t.sleeps.empty());
        EXPECT_EQ(pacer.period(), 0);
    }
}

TEST(FrameClock, StepsAndFrameRate)
{
    FrameClock clock;
    EXPECT_EQ(clock.measureStep(SbTime(1000.0)).getValue(), 0);  // the first frame
    EXPECT_NEAR(clock.measureStep(SbTime(1000.02)).getValue(), 0.02, 1e-9);
    // A stall costs one step of the single-precision 0.1.
    EXPECT_EQ(clock.measureStep(SbTime(1005.0)).getValue(), static_cast<double>(0.1f));
    clock.restart();
    EXPECT_EQ(clock.measureStep(SbTime(1005.02)).getValue(), 0);  // after a restart

    // With a longest step, a slow frame steps that long and no longer, a stall as well; the
    // first frame still steps nothing.
    FrameClock bounded;
    bounded.setLongestStep(1.0 / 60);
    EXPECT_EQ(bounded.measureStep(SbTime(1000.0)).getValue(), 0);
    EXPECT_NEAR(bounded.measureStep(SbTime(1000.01)).getValue(), 0.01, 1e-9);
    EXPECT_EQ(bounded.measureStep(SbTime(1000.06)).getValue(), 1.0 / 60);
    EXPECT_EQ(bounded.measureStep(SbTime(1005.0)).getValue(), 1.0 / 60);

    FrameClock steady;
    for (int k = 0; k <= 200; ++k) steady.measureStep(SbTime(1000.0 + k / 60.0));
    EXPECT_NEAR(steady.framesPerSecond(), 60, 1e-6);
    EXPECT_NEAR(steady.runFramesPerSecond(), 60, 1e-6);
}

void press(ShellKeys& keys, SoKeyboardEvent::Key k, bool down)
{
    sendKey(keys, k, down);
}

TEST(ShellKeys, EachPressCountsOnce)
{
    const struct { SoKeyboardEvent::Key key; ShellKey action; } table[] = {
        {SoKeyboardEvent::ESCAPE, ShellKey::QUIT},     {SoKeyboardEvent::P, ShellKey::PAUSE},
        {SoKeyboardEvent::N, ShellKey::STEP},          {SoKeyboardEvent::BACKSPACE, ShellKey::RESTART},
        {SoKeyboardEvent::F2, ShellKey::OVERLAY},      {SoKeyboardEvent::F3, ShellKey::COLLISIONS},
        {SoKeyboardEvent::F4, ShellKey::PLOTS},        {SoKeyboardEvent::I, ShellKey::INSPECT},
        {SoKeyboardEvent::BRACKETLEFT, ShellKey::SLOWER}, {SoKeyboardEvent::BRACKETRIGHT, ShellKey::FASTER},
        {SoKeyboardEvent::B, ShellKey::DROP},          {SoKeyboardEvent::HOME, ShellKey::HOME},
        {SoKeyboardEvent::EQUAL, ShellKey::ZOOM_IN},   {SoKeyboardEvent::MINUS, ShellKey::ZOOM_OUT},
    };
    for (const auto& row : table) {
        ShellKeys keys;
        press(keys, row.key, true);
        press(keys, row.key, true);  // auto-repeat
        for (const auto& other : table) EXPECT_EQ(keys.take(other.action), other.action == row.action);
        EXPECT_FALSE(keys.take(row.action)) << "taken once";
        // A tap between two frames still counts.
        press(keys, row.key, false);
        press(keys, row.key, true);
        press(keys, row.key, false);
        EXPECT_TRUE(keys.take(row.action));
    }
    ShellKeys keys;
    press(keys, SoKeyboardEvent::H, true);
    for (const auto& row : table) EXPECT_FALSE(keys.take(row.action));
}

// Zoom answers + and - of the main block and of the keypad alike; B is asked whether it is held.
TEST(ShellKeys, KeysWithTwoCodesAndHeldKeys)
{
    ShellKeys keys;
    press(keys, SoKeyboardEvent::PAD_ADD, true);
    EXPECT_TRUE(keys.take(ShellKey::ZOOM_IN));
    press(keys, SoKeyboardEvent::PAD_SUBTRACT, true);
    EXPECT_TRUE(keys.take(ShellKey::ZOOM_OUT));
    press(keys, SoKeyboardEvent::B, true);
    EXPECT_TRUE(keys.isHeld(ShellKey::DROP));
    EXPECT_TRUE(keys.take(ShellKey::DROP));
    EXPECT_TRUE(keys.isHeld(ShellKey::DROP)) << "taking the press leaves the key held";
    press(keys, SoKeyboardEvent::B, false);
    EXPECT_FALSE(keys.isHeld(ShellKey::DROP));
}

TEST(TimeScale, HalvesAndDoublesBetweenASixteenthAndOne)
{
    TimeScale scale;
    EXPECT_EQ(scale.scale(), 1.0);
    scale.faster();
    EXPECT_EQ(scale.text(), "1") << "never above 1";
    for (int i = 0; i < 6; ++i) scale.slower();
    EXPECT_EQ(scale.scale(), 1.0 / 16);
    EXPECT_EQ(scale.text(), "1/16");
    scale.faster();
    EXPECT_EQ(scale.text(), "1/8");
}

TEST(PauseState, OneStepPerRequestWhilePaused)
{
    PauseState pause;
    pause.requestStep();  // ignored while running
    EXPECT_TRUE(pause.advanceThisFrame());
    pause.toggle();
    EXPECT_TRUE(pause.isPaused());
    EXPECT_FALSE(pause.advanceThisFrame());
    pause.requestStep();
    EXPECT_TRUE(pause.advanceThisFrame());
    EXPECT_FALSE(pause.advanceThisFrame());
    EXPECT_NE(std::string(pause.title()).find("paused"), std::string::npos);
    pause.toggle();
    EXPECT_EQ(std::string(pause.title()), "Voidrun");
}

TEST(QuietScope, SilencesCoutForItsLifeOnly)
{
    std::ostringstream captured;
    std::streambuf* original = std::cout.rdbuf(captured.rdbuf());
    std::cout << "a ";
    {
        QuietScope quiet(true);
        std::cout << "report " << 1.5 << std::endl;
    }
    {
        QuietScope loud(false);
        std::cout << "b";
    }
    std::cout.rdbuf(original);
    EXPECT_EQ(captured.str(), "a b");
    EXPECT_TRUE(std::cout.good());
}

// The collision view's count changes with each step, and the text tells it in the same frame; the
// rest waits a quarter second.
TEST(Overlay, DueAtOnceWhenTheContactCountChanges)
{
    EXPECT_TRUE(overlayDue(10.0, -1, -1, -1)) << "never written";
    EXPECT_FALSE(overlayDue(10.1, 10.0, 2, 2));
    EXPECT_TRUE(overlayDue(10.1, 10.0, 3, 2)) << "one contact more in this step";
    EXPECT_TRUE(overlayDue(10.1, 10.0, -1, 2)) << "the view hidden";
    EXPECT_TRUE(overlayDue(10.25, 10.0, 2, 2));
}

TEST(Overlay, StatusLinesAndVisibility)
{
    OverlayStatus s;
    s.framesPerSecond = 59.7;
    s.stepSeconds = 1 / 60.0;
    s.physicsSeconds = 0.00042;
    s.objects = 8;
    s.collisions = 12;
    s.damping = 0.3f;
    const std::vector<std::string> expected = {
        "60 frames per second", "step 16.7 ms, simulation 0.42 ms", "objects 8, collisions 12", "damping 0.3",
        "time scale 1 ([ slower, ] faster)", "F3 shows the collision view",
        "keys: F3 collisions, F4 plots, I inspect, [ ] time scale", "      P pause, N step, Backspace restart, Esc quit"};
    EXPECT_EQ(statusLines(s), expected);
    s.contactsShown = 3;
    s.timeScale = "1/4";
    EXPECT_EQ(statusLines(s)[4], "time scale 1/4 ([ slower, ] faster)");
    EXPECT_EQ(statusLines(s)[5], "collision view: 3 contacts in the last step (F3 hides)");
    s.paused = true;
    EXPECT_EQ(statusLines(s)[6], "PAUSED: P resumes, N steps");
    // The box programs' hands-on keys are named in the box programs only.
    s.handsOn = true;
    EXPECT_EQ(statusLines(s).back(), "      B drops, Home view, F5-F8 restitution, friction");
    // The contacts' settings follow the damping.
    s.contacts = "restitution 0.5, friction 0.2";
    EXPECT_EQ(statusLines(s)[3], "damping 0.3, restitution 0.5, friction 0.2");

    Overlay overlay;
    EXPECT_FALSE(overlay.isVisible());
    overlay.toggle();
    EXPECT_TRUE(overlay.isVisible());
    overlay.setLines({"one", "two"});
    overlay.setLines({"three"});
    EXPECT_EQ(overlay.getLines(), std::vector<std::string>{"three"});
}

}  // namespace
