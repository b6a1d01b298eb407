/*
 * Builds the offscreen platform's screen list and lets tests put windows on those screens.
 * OffscreenConfiguration writes JSON for one unnamed 800 x 800 screen followed by one screen per
 * TestScreenSizes entry in a single row. ScreenOfSize finds a screen by the name and size it was
 * given, PutOnScreen moves a window onto it, and Settle waits for the frame's pending fitting.
 */
#include "support/TestScreens.h"

#include "frame/MDILookwise.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <QWindow>

namespace lwtest {

namespace {
QString NameOf(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }

// Every screen sits at y 0 with 96 dpi and a pixel ratio of 1, so logical and device pixels match.
QJsonObject Screen(const QString& name, int x, QSize size) {
    return QJsonObject{{"name", name},          {"x", x},
                       {"y", 0},                {"width", size.width()},
                       {"height", size.height()}, {"logicalDpi", 96},
                       {"logicalBaseDpi", 96},  {"dpr", 1.0}};
}
}  // namespace

QByteArray OffscreenConfiguration() {
    QJsonArray screens{Screen(QString(), 0, QSize(800, 800))};
    int x = 800;
    // Each screen starts where the previous one ends: 800x600 at x 800, 1024x768 at 1600,
    // 1280x1024 at 2624, and so on.
    for (QSize size : TestScreenSizes) {
        screens.append(Screen(NameOf(size), x, size));
        x += size.width();
    }
    const QJsonObject config{{"synchronousWindowSystemEvents", true},
                             {"windowFrameMargins", true},
                             {"screens", screens}};
    return QJsonDocument(config).toJson();
}

QScreen* ScreenOfSize(QSize size) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == NameOf(size) && s->geometry().size() == size) return s;
    return nullptr;
}

void PutOnScreen(QWidget* window, QScreen* screen) {
    window->setScreen(screen);
    if (QWindow* handle = window->windowHandle()) handle->setScreen(screen);
    // Where a window manager would put a window moved there: inside the screen.
    const QRect area = screen->availableGeometry();
    if (!window->isMaximized() && !window->isFullScreen())
        window->move(area.topLeft() + QPoint(10, 10));
}

void Settle(lw::MDILookwise& frame) {
    QCoreApplication::processEvents();
    // Events are processed before the wait so that fitting can be queued, and again afterwards so
    // what the fitting posted also runs; the wait gives up after 5 seconds.
    if (!QTest::qWaitFor([&] { return !frame.FittingPending(); }, 5000))
        ADD_FAILURE() << "the frame's fitting never ran";
    QCoreApplication::processEvents();
}

}  // namespace lwtest
