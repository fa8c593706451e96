// Each box program in a real window under Xvfb: after two seconds of flight the picture shows
// the lit box with the bodies in it, not a blank or black window.
#include "runner.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

struct PictureStats
{
    double meanLightness = 0;
    double spread = 0;      // standard deviation of the lightness
    int distinctColours = 0;
};

PictureStats measure(const QImage& image)
{
    PictureStats s;
    std::set<QRgb> colours;
    double sum = 0, sumSquares = 0;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colours.insert(c);
            const double l = QColor(c).lightness();
            sum += l;
            sumSquares += l * l;
        }
    s.meanLightness = sum / n;
    s.spread = std::sqrt(std::max(0.0, sumSquares / n - s.meanLightness * s.meanLightness));
    s.distinctColours = static_cast<int>(colours.size());
    return s;
}

TEST(CageGui, EachProgramShowsTheLitBoxAndItsBodies)
{
    for (const char* program : {"cage-shapes", "cage-blocks", "cage-craft"}) {
        SCOPED_TRACE(program);
        const std::string shot = e2e::tempPath(".png");
        const auto r = e2e::run(e2e::bin(program) + " --frames 120 --dt 0.0166 --seed 1 --screenshot " + shot,
                                120, e2e::onXvfb());
        ASSERT_EQ(r.status, 0) << r.err;
        const QImage image(QString::fromStdString(shot));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(640, 480));
        const PictureStats s = measure(image);
        EXPECT_GT(s.meanLightness, 60) << "the box's walls are lit";
        EXPECT_GT(s.spread, 10) << "walls and bodies, not one flat colour";
        EXPECT_GT(s.distinctColours, 200) << "shaded faces";
        std::remove(shot.c_str());
    }
}

}  // namespace

namespace {

// Runs `program` in a window for `frames` frames of 1/60 s with `events`, and returns its picture.
QImage windowPicture(const std::string& program, int frames, const std::string& events, std::string* poses = nullptr)
{
    const std::string shot = e2e::tempPath(".png");
    const auto r = e2e::run(e2e::bin(program) + " --frames " + std::to_string(frames) + " --dt 1/60 --seed 1 --poses" +
                                " --events " + e2e::writeTemp(events) + " --screenshot " + shot,
                            120, e2e::onXvfb());
    EXPECT_EQ(r.status, 0) << r.err;
    if (poses) *poses = e2e::linesStartingWith(r.err, "voidrun: body ");
    const QImage image(QString::fromStdString(shot));
    std::remove(shot.c_str());
    return image;
}

// Pixels of `image` within `rect` whose colour is within `tolerance` of `colour` (0–255 a channel).
int pixelsNear(const QImage& image, QRect rect, QColor colour, int tolerance = 40)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <= tolerance)
                ++n;
        }
    return n;
}

// The mean difference of two pictures of one size, per channel, 0–255.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p(a.pixel(x, y)), q(b.pixel(x, y));
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return sum / (3.0 * a.width() * a.height());
}

const char* const GRAVITY = "5 press G\n5 press DOWN_ARROW\n7 release DOWN_ARROW\n7 release G\n";
// The cube that starts at (0, 10, 10) is under (313, 136) in frame 10: taken there and dragged.
const char* const DRAG = "5 cursor 313 136\n10 press BUTTON1\n20 cursor 420 140\n60 cursor 450 200\n";
// The right button (BUTTON2 as the window delivers it) turns the view; - zooms out.
const char* const TURN = "10 cursor 300 240\n10 press BUTTON2\n11 cursor 340 250\n12 cursor 420 260\n"
                         "20 release BUTTON2\n25 press MINUS\n26 release MINUS\n";

// The new views in a real window, three runs of one scene under gravity: as it is; with the plots
// (F4) and the inspector (I) on a dragged cube; with the view turned (Home is held to the first
// view exactly by the orbit's own test).
TEST(CageGui, PlotsInspectorAndTurnedViewInTheWindow)
{
    const int frames = 150;
    std::string plainPoses, toolsPoses, turnedPoses;
    const QImage plain = windowPicture("cage-blocks", frames, GRAVITY, &plainPoses);
    const std::string tools = std::string(GRAVITY) + DRAG + "1 press F4\n2 release F4\n1 press I\n2 release I\n";
    const QImage shown = windowPicture("cage-blocks", frames, tools, &toolsPoses);
    const QImage turned = windowPicture("cage-blocks", frames, std::string(GRAVITY) + TURN, &turnedPoses);
    for (const QImage* image : {&plain, &shown, &turned}) ASSERT_FALSE(image->isNull());

    // The plots: a dark ground with the lines of the energies and the contacts over the lower
    // half, the scene above them left alone but for the inspector's corner.
    const QRect lower(0, 260, 640, 220), upperLeft(0, 0, 380, 200);
    EXPECT_GT(measure(plain.copy(lower)).meanLightness, measure(shown.copy(lower)).meanLightness + 20);
    EXPECT_LT(meanDifference(plain.copy(upperLeft), shown.copy(upperLeft)), 3);
    EXPECT_GT(pixelsNear(shown, lower, QColor(255, 140, 25)), 40) << "the kinetic energy's line";
    EXPECT_GT(pixelsNear(shown, lower, QColor(76, 153, 255)), 40) << "the potential energy's line";
    EXPECT_GT(pixelsNear(shown, lower, QColor(255, 89, 89)), 10) << "the contacts' line";
    EXPECT_EQ(pixelsNear(plain, lower, QColor(255, 140, 25), 20), 0);

    // The inspector: lines of text in the overlay's colour in the top right corner.
    const QRect corner(400, 0, 240, 200);
    const QColor text(255, 217, 51);
    EXPECT_GT(pixelsNear(shown, corner, text), 400) << "eleven lines about the held cube";
    EXPECT_EQ(pixelsNear(plain, corner, text, 20), 0);

    // The drag in the window moves the cube as the same drag does headless: the same pick.
    const auto headless = e2e::run(e2e::bin("cage-blocks") + " --headless --frames " + std::to_string(frames) +
                                   " --dt 1/60 --seed 1 --poses --events " + e2e::writeTemp(tools));
    EXPECT_EQ(toolsPoses, e2e::linesStartingWith(headless.err, "voidrun: body "));
    EXPECT_NE(toolsPoses, plainPoses);

    // The turned view is another picture of the same run.
    EXPECT_GT(meanDifference(plain, turned), 10) << "another view";
    EXPECT_EQ(turnedPoses, plainPoses) << "turning the view moves no body";
}

}  // namespace
