// Real windows under Xvfb: the picture the window shows is written and covers the whole window.
#include "runner.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string XVFB = e2e::onXvfb();

TEST(Gui, ScreenshotOfTheWholeWindow)
{
    const std::string shot = e2e::tempPath(".png");
    const auto r = e2e::run(e2e::bin("cage-blocks") + " --frames 60 --screenshot " + shot, 120, XVFB);
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull()) << r.err;
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 480);
    std::remove(shot.c_str());
}

// The frame rate of a run, from its end-of-run line, or -1.
double framesPerSecond(const std::string& err)
{
    const auto at = err.find(" frames per second\n");
    if (at == std::string::npos) return -1;
    const auto from = err.rfind(", ", at);
    double fps = -1;
    std::sscanf(err.c_str() + from + 2, "%lf", &fps);
    return fps;
}

TEST(Gui, WindowLoopIsPacedToSixtyFramesPerSecond)
{
    // Eight seconds of frames in a real window on the real clock (no --dt).
    const std::string run = e2e::bin("cage-shapes") + " --frames 480 --quiet --stats";
    const auto paced = e2e::run(run, 120, XVFB);
    ASSERT_EQ(paced.status, 0) << paced.err;
    EXPECT_NEAR(framesPerSecond(paced.err), 60, 5) << paced.err;
    const auto uncapped = e2e::run(run + " --fps 0", 120, XVFB);
    ASSERT_EQ(uncapped.status, 0) << uncapped.err;
    EXPECT_GT(framesPerSecond(uncapped.err), 70) << uncapped.err;
}

// Pixels of the overlay's text colour in the window's top left corner.
int overlayPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 340; ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) > 160 && qBlue(p) < 110;
        }
    return n;
}

// The window's picture after a run of `program` with `events`, on the virtual clock; a null
// image after a failure of the test.
QImage pictureOf(const std::string& program, int frames, const std::string& events)
{
    const std::string shot = e2e::tempPath(".png");
    const auto r = e2e::run(e2e::bin(program) + " --dt 0.0166 --seed 1 --quiet --frames " + std::to_string(frames) +
                                " --events " + e2e::writeTemp(events) + " --screenshot " + shot,
                            120, XVFB);
    EXPECT_EQ(r.status, 0) << r.err;
    const QImage image(QString::fromStdString(shot));
    std::remove(shot.c_str());
    EXPECT_FALSE(image.isNull());
    return image;
}

TEST(Gui, F2ShowsTheOverlayInTheCorner)
{
    EXPECT_LT(overlayPixels(pictureOf("cage-shapes", 30, "")), 20) << "off at start";
    EXPECT_GT(overlayPixels(pictureOf("cage-shapes", 30, "2 press F2\n3 release F2\n")), 400) << "lines of text";
}

// Pixels of the collision view's colours: the green of the bodies' boxes, the light blue of the
// regions', and the lime, violet, pink and red of a contact.
struct ViewPixels
{
    int boxes = 0;
    int contacts = 0;
};

ViewPixels viewPixels(const QImage& image)
{
    ViewPixels n;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            n.boxes += (g > 200 && r < 110 && b < 130) || (b > 230 && r < 60 && g > 150 && g < 210);
            n.contacts += (g > 230 && r > 120 && r < 190 && b < 60) || (b > 230 && r > 60 && r < 120 && g < 40) ||
                          (r > 230 && g > 100 && g < 160 && b > 230) || (r > 230 && g < 60 && b < 60);
        }
    return n;
}

TEST(Gui, F3DrawsBoxesAndTheLastStepsContacts)
{
    // cage-blocks answers two contacts in frame 82: a cube against a cube, a cube against the box.
    const ViewPixels off = viewPixels(pictureOf("cage-blocks", 82, ""));
    const ViewPixels on = viewPixels(pictureOf("cage-blocks", 82, "2 press F3\n3 release F3\n"));
    EXPECT_LT(off.boxes, 30) << "off at start";
    EXPECT_LT(off.contacts, 30);
    EXPECT_GT(on.boxes, 400) << "five boxes";
    EXPECT_GT(on.contacts, 150) << "triangles, points and arrows";
}

std::string poses(const e2e::Result& r)
{
    return e2e::linesStartingWith(r.err, "voidrun: body ");
}

// Pixels of the cubes' colours (diffuse 0.8 0.3 0.2, 0.2 0.7 0.3 or 0.2 0.3 0.8, lit): far from
// the greys of the box.
int cubePixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            n += std::max({r, g, b}) > 2 * std::min({r, g, b}) + 10;
        }
    return n;
}

TEST(Gui, BodiesOfOneMeshDrawnTogetherLookAsIfDrawnOneByOne)
{
    // Forty cubes of one file are drawn together, in one call; twenty of each of two copies of
    // the file stay under the shared drawing's minimum and each body is drawn through its own
    // graph. The bodies and their places are the same. A mesh of one colour, and one coloured
    // face by face (its corners shared by triangles of different colours).
    for (const std::string cube : {"tests/data/cube.wrl", "tests/data/cube_colours.wrl"}) {
        SCOPED_TRACE(cube);
        const std::string copy = e2e::writeTemp(e2e::readFile(VOIDRUN_SOURCE_DIR "/" + cube), ".wrl");
        const auto picture = [&](const std::string& added, std::string& where) {
            const std::string shot = e2e::tempPath(".png");
            const auto r = e2e::run(e2e::bin("cage-blocks") + " --dt 0.0166 --seed 1 --quiet --frames 30 --poses" +
                                        added + " --screenshot " + shot, 120, XVFB);
            EXPECT_EQ(r.status, 0) << r.err;
            where = poses(r);
            const QImage image(QString::fromStdString(shot));
            std::remove(shot.c_str());
            return image.convertToFormat(QImage::Format_RGB32);
        };
        std::string togetherPoses, alonePoses;
        const QImage together = picture(" --add " + cube + ":40", togetherPoses);
        const QImage alone = picture(" --add " + cube + ":20 --add " + copy + ":20", alonePoses);
        std::remove(copy.c_str());
        ASSERT_EQ(togetherPoses, alonePoses);
        ASSERT_EQ(together.size(), alone.size());
        EXPECT_GT(cubePixels(alone), 2000) << "the cubes are in sight";
        EXPECT_NEAR(cubePixels(together), cubePixels(alone), 50);
        int differing = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) {
                const QRgb a = together.pixel(x, y), b = alone.pixel(x, y);
                differing += std::abs(qRed(a) - qRed(b)) > 12 || std::abs(qGreen(a) - qGreen(b)) > 12 ||
                             std::abs(qBlue(a) - qBlue(b)) > 12;
            }
        EXPECT_LT(differing, 100) << "of " << alone.width() * alone.height() << " pixels";
    }
}

TEST(Gui, ALiveWindowSessionReplaysHeadlessExactly)
{
    // Real key events from the X server, frames on the real clock, a help box that waits for
    // nobody: all of it in the recording, which a headless run replays line for line.
    const std::string recording = e2e::tempPath(".events");
    const auto live = e2e::run(std::string(VOIDRUN_SOURCE_DIR "/tests/gui/live_session.sh ") + e2e::bin("cage-shapes") +
                                   " " + recording,
                               120, XVFB);
    ASSERT_EQ(live.status, 0) << live.err;
    for (const char* line : {"Tlumeni: 0.1\n", "Tlumeni: 0.2\n", "gravitace zapnuta\n"})
        EXPECT_NE(live.out.find(line), std::string::npos) << "the keys did not arrive: " << live.out;
    const auto replayed = e2e::run(e2e::bin("cage-shapes") + " --headless --poses --events " + recording);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, live.out);
    EXPECT_FALSE(poses(live).empty());
    EXPECT_EQ(poses(replayed), poses(live));
    std::remove(recording.c_str());
}

TEST(Gui, ALiveDragTurnAndDropReplayHeadlessExactly)
{
    // The real mouse: a grab and a drag, the right button and the wheel, then [ and B; the
    // recording has the cursor wherever the program read it, and replays line for line.
    const std::string recording = e2e::tempPath(".events");
    const auto live = e2e::run(std::string(VOIDRUN_SOURCE_DIR "/tests/gui/live_handson.sh ") + e2e::bin("cage-blocks") +
                                   " " + recording,
                               120, XVFB);
    ASSERT_EQ(live.status, 0) << live.err;
    const std::string script = e2e::readFile(recording);
    for (const char* line : {" press BUTTON1\n", " release BUTTON1\n", " press BUTTON2\n", " press BUTTON4\n",
                             " press BUTTON5\n", " press BRACKETLEFT\n", " press B\n", " cursor 320 143\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << " did not arrive:\n" << script;
    const auto replayed = e2e::run(e2e::bin("cage-blocks") + " --headless --poses --events " + recording);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.out, live.out);
    EXPECT_EQ(poses(replayed), poses(live));
    EXPECT_EQ(e2e::count(poses(live), "voidrun: body "), 7)
        << "the box, four cubes, the camera body, one dropped; the program said:\n"
        << live.err << "\nand the recording is:\n"
        << script;
    std::remove(recording.c_str());
}

// In a window a box program steps on a thread of its own while it draws the frame before: a box
// of hundreds of cubes, with gravity and damping, recorded headless (where nothing is drawn)
// and watched in a window, says the same collision reports in the same order and ends with
// every body where it ended headless.
TEST(Gui, ABoxOfManyBodiesPlaysInAWindowAsHeadless)
{
    const std::string recording = e2e::tempPath(".events");
    const std::string events = "2 press G\n2 press DOWN_ARROW\n3 release G\n3 release DOWN_ARROW\n"
                               "5 press T\n6 release T\n40 press P\n41 release P\n50 press P\n51 release P\n";
    const std::string added = " --add " VOIDRUN_TEST_DATA "/cube1.wrl:400";
    const auto recorded = e2e::run(e2e::bin("cage-blocks") + added + " --headless --dt 0.0166 --seed 3 --frames 150 --poses" +
                                   " --record " + recording + " --events " + e2e::writeTemp(events));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_NE(recorded.out.find("Tresk"), std::string::npos) << "the cubes meet";
    const auto watched = e2e::run(e2e::bin("cage-blocks") + added + " --fps 0 --poses --events " + recording, 120, XVFB);
    EXPECT_EQ(watched.status, 0) << watched.err;
    EXPECT_TRUE(watched.out == recorded.out) << "the reports differ";
    EXPECT_EQ(poses(watched), poses(recorded));
    std::remove(recording.c_str());
}

TEST(Gui, AHeadlessRecordingPlaysInAWindow)
{
    // The game, with a missile and steering, recorded headless and watched in a window.
    const std::string recording = e2e::tempPath(".events");
    const std::string events = "3 press F\n4 release F\n10 press W\n60 release W\n70 press LEFT_ARROW\n80 release LEFT_ARROW\n";
    const auto recorded = e2e::run(e2e::bin("gauntlet") + " --headless --dt 0.0166 --frames 200 --poses --record " +
                                   recording + " --events " + e2e::writeTemp(events));
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const auto watched = e2e::run(e2e::bin("gauntlet") + " --fps 0 --poses --events " + recording, 120, XVFB);
    EXPECT_EQ(watched.status, 0) << watched.err;
    EXPECT_EQ(watched.out, recorded.out);
    EXPECT_EQ(poses(watched), poses(recorded));
    std::remove(recording.c_str());
}

}  // namespace
