// Real windows under Xvfb: the picture the window shows is written and covers the whole window.
#include "runner.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

const char* const XVFB = "xvfb-run -a -s '-screen 0 1024x768x24'";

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

}  // namespace
