// The preview window of the real program, on the X display the test runs under (scripts/xvfb.sh):
// the window opens, view keys leave it open, and the q key closes it with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/inertial/tempdir.h"
#include "tests/inertial/testmeshes.h"

// Last: Xlib defines macros (None, Bool, Status) that clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

using inertial::testing::TempDir;

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_.write("box.wrl",
                   inertial::testing::vrmlText(inertial::testing::boxMesh({4, -1, -1}, {6, 1, 1})));
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr) << "no X display: this test runs under scripts/xvfb.sh";
    }
    void TearDown() override
    {
        if (x_ != nullptr) XCloseDisplay(x_);
        if (tool_ > 0) {
            ::kill(tool_, SIGKILL);
            ::waitpid(tool_, nullptr, 0);
        }
    }

    // Top-level window titled name, or 0.
    Window findWindow(const char* name)
    {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                char* title = nullptr;
                if (XFetchName(x_, children[i], &title) && title != nullptr) {
                    if (std::string(title) == name) found = children[i];
                    XFree(title);
                }
            }
            XFree(children);
        }
        return found;
    }

    void sendKey(Window window, KeySym sym)
    {
        XKeyEvent key = {};
        key.display = x_;
        key.window = window;
        key.root = DefaultRootWindow(x_);
        key.keycode = XKeysymToKeycode(x_, sym);
        key.same_screen = True;
        key.type = KeyPress;
        XSendEvent(x_, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
        key.type = KeyRelease;
        XSendEvent(x_, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
        XFlush(x_);
    }

    // Starts the tool on `file` with a step and precision 1 in the test's folder; its window, or
    // 0 when none opened.
    Window launch(const char* file, const char* step)
    {
        tool_ = ::fork();
        if (tool_ == 0) {
            if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
            ::execl(INERTIAL_EXECUTABLE, INERTIAL_EXECUTABLE, file, step, "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Window window = 0;
        for (int i = 0; i < 200 && window == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            window = findWindow("wiev");
        }
        return window;
    }

    TempDir dir_;
    pid_t tool_ = -1;
    Display* x_ = nullptr;
};

TEST_F(Preview, WindowOpensAndQuitKeyEndsWithStatusZero)
{
    const Window window = launch("box.wrl", "0.1");
    ASSERT_NE(window, 0u) << "no preview window";
    // Keys that only change the view leave it open.
    sendKey(window, XK_k);
    sendKey(window, XK_3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    EXPECT_EQ(::waitpid(tool_, &status, WNOHANG), 0) << "preview ended on a view key";
    sendKey(window, XK_q);
    pid_t done = 0;
    for (int i = 0; i < 200 && done == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = ::waitpid(tool_, &status, WNOHANG);
    }
    ASSERT_EQ(done, tool_) << "preview did not close on q";
    tool_ = -1;
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The shades of green the window shows: one for a flat silhouette, many for lit faces.
int greenShades(Display* x, Window window)
{
    // The part of the window on the screen: X gives no picture of what lies beyond it.
    XWindowAttributes size;
    XGetWindowAttributes(x, window, &size);
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    const int width = std::min(size.width, DisplayWidth(x, DefaultScreen(x)) - left);
    const int height = std::min(size.height, DisplayHeight(x, DefaultScreen(x)) - top);
    XImage* image = XGetImage(x, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    bool seen[256] = {};
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) {
            const unsigned long p = XGetPixel(image, px, py);
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (g > 20 && r < 8 && b < 8) seen[g] = true;
        }
    XDestroyImage(image);
    int shades = 0;
    for (bool s : seen) shades += s;
    return shades;
}

TEST_F(Preview, FacesModeIsLitSoTheShapeReads)
{
    // A torus: faces turned every way towards the eye.
    dir_.write("torus.wrl", inertial::testing::vrmlText(inertial::testing::torusMesh(3, 1, {0, 0, 0}, 24, 12)));
    const Window window = launch("torus.wrl", "-20");
    ASSERT_NE(window, 0u) << "no preview window";
    sendKey(window, XK_n);  // no origin marker: only the mesh's green
    sendKey(window, XK_3);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_GT(greenShades(x_, window), 20);
    // Lines stay plain lines of one green.
    sendKey(window, XK_2);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_LE(greenShades(x_, window), 2);
    sendKey(window, XK_q);
}

}  // namespace
