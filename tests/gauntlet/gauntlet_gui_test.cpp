// The game's picture under Xvfb: the tunnel, the fighter and the lighting after a scripted flight,
// and the camera that keeps the fighter in view.
#include "runner.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

const std::string XVFB = e2e::onXvfb();

// The fighter's paint is a saturated blue; the tunnel's walls are a grey blue.
bool fighterBlue(QRgb p)
{
    return qBlue(p) > 60 && qBlue(p) > 2 * qRed(p) && qBlue(p) > qGreen(p) + 30;
}

struct Picture
{
    QImage image;
    int width = 0, height = 0;
    int fighterPixels = 0;
    double fighterX = 0, fighterY = 0;  // centre of the fighter's pixels
    int greyLevels = 0;                 // distinct brightness levels outside the fighter
    int darkPixels = 0;                 // near black: nothing drawn there
};

Picture look(const std::string& png)
{
    Picture pic;
    pic.image = QImage(QString::fromStdString(png));
    const QImage& image = pic.image;
    if (image.isNull()) return pic;
    pic.width = image.width();
    pic.height = image.height();
    std::set<int> levels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (fighterBlue(p)) {
                ++pic.fighterPixels;
                pic.fighterX += x;
                pic.fighterY += y;
            } else {
                levels.insert(qGray(p));
            }
            if (qRed(p) + qGreen(p) + qBlue(p) < 15) ++pic.darkPixels;
        }
    if (pic.fighterPixels > 0) {
        pic.fighterX /= pic.fighterPixels;
        pic.fighterY /= pic.fighterPixels;
    }
    pic.greyLevels = static_cast<int>(levels.size());
    return pic;
}

// Share of the pixels outside the fighter that differ clearly between two pictures.
double changedOutsideTheFighter(const QImage& a, const QImage& b)
{
    long changed = 0, total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (fighterBlue(p) || fighterBlue(q)) continue;
            ++total;
            if (std::abs(qGray(p) - qGray(q)) > 20) ++changed;
        }
    return total ? static_cast<double>(changed) / total : 0;
}

// Runs the game in a real window with the script `events` and looks at its last picture.
Picture play(const std::string& events, int frames)
{
    const std::string shot = e2e::tempPath(".png");
    const auto r = e2e::run(e2e::bin("gauntlet") + " --dt 0.02 --seed 1 --frames " +
                                std::to_string(frames) + " --events " + e2e::writeTemp(events) +
                                " --screenshot " + shot,
                            120, XVFB);
    EXPECT_EQ(r.status, 0) << r.err;
    const Picture pic = look(shot);
    std::remove(shot.c_str());
    return pic;
}

// Mode 1 (no brake), 20 frames of W, then coasting at 20 units/s: about 70 units down the
// first run of the tunnel, up to its first obstacles.
const char* const FLIGHT = "2 press NUMBER_1\n3 release NUMBER_1\n3 press W\n23 release W\n";

TEST(GauntletGui, TunnelFighterAndLightInTheWindow)
{
    const Picture pic = play(FLIGHT, 200);
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 480);
    // The fighter, seen from behind and above, in the middle of the picture.
    EXPECT_GT(pic.fighterPixels, 2000);
    EXPECT_NEAR(pic.fighterX, 320, 20);
    EXPECT_GT(pic.fighterY, 240);
    EXPECT_LT(pic.fighterY, 340);
    // The tunnel fills the window, shaded by the lights: no empty background and many shades.
    EXPECT_LT(pic.darkPixels, pic.width * pic.height / 100);
    EXPECT_GT(pic.greyLevels, 60);
}

TEST(GauntletGui, CameraKeepsTheFighterInViewAlongTheFlight)
{
    const Picture start = play("", 3);
    const Picture later = play(FLIGHT, 200);
    ASSERT_GT(start.fighterPixels, 2000);
    ASSERT_GT(later.fighterPixels, 2000);
    // The fighter stays where it was in the picture, at the same size...
    EXPECT_NEAR(later.fighterX, start.fighterX, 3);
    EXPECT_NEAR(later.fighterY, start.fighterY, 3);
    EXPECT_NEAR(later.fighterPixels, start.fighterPixels, start.fighterPixels / 10);
    // ...while the tunnel around it has moved past.
    EXPECT_GT(changedOutsideTheFighter(start.image, later.image), 0.1);
}

}  // namespace
