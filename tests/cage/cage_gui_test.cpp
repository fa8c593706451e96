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
