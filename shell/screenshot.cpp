// Off-window rendering for screenshots: Coin's offscreen renderer cannot get a GLX context under
// Xvfb here, so the scene is drawn into a GLUT window and read back from its back buffer.
#include "shell/windowsystem_backend.h"

// Qt must come before Xlib, which defines macros that clash with Qt's names.
#include <QImage>

#include <GL/freeglut.h>
#include <X11/Xlib.h>

#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoNode.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace windowsystem {

bool displayReachable()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

// Whether a picture can be written at `path`: a folder that exists and takes files, no folder in
// the way, and, when `needsDisplay`, an X display to draw on. A window in the Qt backend asks for
// the display itself: a second look would close the server's only client just before the window
// connects, and the server resets then, refusing that connection now and then.
bool screenshotPossible(const std::string& path, bool needsDisplay, std::string& why)
{
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        why = "there is no folder " + folder;
        return false;
    }
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        why = "it is a folder";
        return false;
    }
    if (::access(folder.c_str(), W_OK) != 0 || (exists && ::access(path.c_str(), W_OK) != 0)) {
        why = "it cannot be written there";
        return false;
    }
    if (needsDisplay && !displayReachable()) {
        why = "no X display to draw on (try xvfb-run)";
        return false;
    }
    return true;
}

bool renderToPng(SoNode* root, int width, int height, const std::string& path)
{
    if (!displayReachable()) {
        std::fprintf(stderr, "voidrun: no X display, so no screenshot (try xvfb-run)\n");
        return false;
    }
    static int glutArgc = 1;
    static char glutName[] = "voidrun";
    static char* glutArgv[] = {glutName, nullptr};
    static bool glutReady = false;
    if (!glutReady) {
        glutInit(&glutArgc, glutArgv);
        glutReady = true;
    }
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(width, height);
    const int window = glutCreateWindow("Voidrun");
    glutDisplayFunc([] {});
    for (int i = 0; i < 3; ++i) glutMainLoopEvent();

    glViewport(0, 0, width, height);
    glEnable(GL_DEPTH_TEST);  // the render area sets this for its own drawing; we must too
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SoGLRenderAction render(SbViewportRegion(static_cast<short>(width), static_cast<short>(height)));
    render.setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
    render.setTransparencyType(SoGLRenderAction::SORTED_OBJECT_BLEND);
    render.apply(root);
    glFinish();

    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glutDestroyWindow(window);
    glutMainLoopEvent();

    // GL rows run bottom-up.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::copy_n(&pixels[static_cast<size_t>(height - 1 - y) * width * 3], width * 3,
                    image.scanLine(y));
    if (!image.save(QString::fromStdString(path), "PNG")) {
        std::fprintf(stderr, "voidrun: cannot write the screenshot %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace windowsystem
