// Qt backend over SoQt, Coin's own window binding on Linux.
#include "shell/windowsystem_backend.h"

#include <Inventor/Qt/SoQt.h>
#include <Inventor/Qt/SoQtRenderArea.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace windowsystem {

struct Window
{
    QWidget* widget = nullptr;  // SoQt's top-level widget
};

struct RenderArea::Impl
{
    SoQtRenderArea* area = nullptr;
};

namespace {

const int WIDTH = 640;
const int HEIGHT = 480;

// Qt wants a private runtime directory and complains on stderr when the session has none
// (as under xvfb-run); give it the one it would pick itself.
void ensureRuntimeDir()
{
    if (std::getenv("XDG_RUNTIME_DIR")) return;
    const std::string dir = "/tmp/runtime-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat info;
    if (stat(dir.c_str(), &info) == 0 && info.st_uid == getuid() && (info.st_mode & 077) == 0)
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
}

class QtBackend : public Backend
{
public:
    Window* init(int& argc, char** argv, const char* appName, const char* className) override
    {
        // Qt aborts the process when it cannot reach a display: ask first.
        if (!displayReachable()) {
            std::fprintf(stderr,
                         "voidrun: cannot open a window: no X display (DISPLAY is %s); "
                         "use --headless, or run under xvfb-run\n",
                         std::getenv("DISPLAY") ? "unreachable" : "not set");
            return nullptr;
        }
        ensureRuntimeDir();
        QWidget* top = SoQt::init(argc, argv, appName, className);
        if (!top) return nullptr;
        window.widget = top;
        return &window;
    }

    RenderArea::Impl* createRenderArea(Window* parent) override
    {
        auto* impl = new RenderArea::Impl;
        impl->area = new SoQtRenderArea(parent->widget, nullptr, TRUE, TRUE, TRUE);
        // SoQt embeds the area as a plain child of the top-level widget, and a child widget
        // without a layout keeps Qt's default geometry of 100 × 30 pixels: without a window
        // manager nothing ever resizes it. A layout makes it fill the window and follow it.
        auto* layout = new QVBoxLayout(parent->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(impl->area->getWidget());
        parent->widget->resize(WIDTH, HEIGHT);
        area = impl->area;
        return impl;
    }

    void destroyRenderArea(RenderArea::Impl* impl) override
    {
        if (area == impl->area) area = nullptr;
        delete impl->area;
        delete impl;
    }
    void setSceneGraph(RenderArea::Impl* impl, SoNode* root) override
    {
        impl->area->setSceneGraph(root);
    }
    void setTitle(RenderArea::Impl* impl, const char* title) override
    {
        impl->area->setTitle(title);
        window.widget->setWindowTitle(QString::fromUtf8(title));
    }
    void showRenderArea(RenderArea::Impl* impl) override { impl->area->show(); }
    bool drawOnlyWhenAsked(RenderArea::Impl* impl) override
    {
        impl->area->setAutoRedraw(FALSE);
        return true;
    }
    void drawNow(RenderArea::Impl* impl) override
    {
        // Before the window is on the screen there is nothing to draw into.
        if (impl->area->getWidget()->isVisible()) impl->area->render();
    }
    void show(Window* w) override { SoQt::show(w->widget); }
    void mainLoop() override { SoQt::mainLoop(); }
    void exitMainLoop() override { SoQt::exitMainLoop(); }

    void messageBox(Window* w, const char* text, const char* caption, bool scripted) override
    {
        QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),
                        QMessageBox::Ok, w ? w->widget : nullptr);
        if (scripted) {
            // A scripted run has nobody to press OK: the box shows briefly and closes itself.
            std::fprintf(stderr, "[message box] %s\n%s\n[/message box]\n", caption, text);
            std::fflush(stderr);
            QTimer::singleShot(300, &box, &QMessageBox::accept);
        }
        box.exec();
    }

    Rect getWindowRect(Window* w) override
    {
        const QRect r = (w ? w->widget : window.widget)->frameGeometry();
        return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    Point getCursorPos() override
    {
        const QPoint p = QCursor::pos();
        return Point{p.x(), p.y()};
    }
    void setCursorPos(int x, int y) override { QCursor::setPos(x, y); }
    SbViewportRegion viewport() override
    {
        if (area) return area->getViewportRegion();
        return SbViewportRegion(WIDTH, HEIGHT);
    }

    Point areaCorner() override
    {
        QWidget* widget = area ? area->getWidget() : window.widget;
        const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
        return Point{corner.x(), corner.y()};
    }

    bool screenshot(SoNode*, const std::string& path) override
    {
        if (!area) return false;
        // Draw the last state and let the X server take the picture, then read the window
        // back from the server: the file shows what the window shows.
        area->render();
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            QThread::msleep(40);
        }
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return false;
        const QPixmap picture = screen->grabWindow(window.widget->winId());
        if (picture.isNull() || !picture.save(QString::fromStdString(path), "PNG")) {
            std::fprintf(stderr, "voidrun: cannot write the screenshot %s\n", path.c_str());
            return false;
        }
        return true;
    }

private:
    Window window;
    SoQtRenderArea* area = nullptr;
};

}  // namespace

Backend* makeQtBackend()
{
    return new QtBackend;
}

}  // namespace windowsystem
