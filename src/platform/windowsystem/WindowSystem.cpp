#include "WindowSystem.h"

#include "NativeWindowSystems.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <climits>
#include <cstdlib>

WindowSystem& WindowSystem::Current() {
    static const std::unique_ptr<WindowSystem> current =
        ForPlatform(QGuiApplication::platformName());
    return *current;
}

std::unique_ptr<WindowSystem> WindowSystem::ForPlatform(const QString& platformName) {
    for (const NativeWindowSystem& native : NativeWindowSystems())
        if (platformName == QStringView(native.platformName)) return native.create();
    if (platformName.startsWith(u"wayland")) return CreateWaylandWindowSystem();
    // Offscreen nothing is drawn and no taskbar exists: the application window keeps its
    // part as the entry, so that minimising and restoring the application work as on
    // the desktops the program was made for.
    return CreatePlainWindowSystem(platformName == u"offscreen");
}

QMargins WindowSystem::Frame(const QWidget* window) const {
    if (window->windowHandle() && window->isVisible())
        return window->windowHandle()->frameMargins();
    return {};
}

bool WindowSystem::FrameReported(const QWidget*) const { return true; }

void WindowSystem::WatchFrame(QWidget*, QObject*, std::function<void()>) {}

QPoint WindowSystem::OuterPosition(const QWidget* window) const {
    return window->frameGeometry().topLeft();
}

QRect WindowSystem::OuterBounds(const QWidget* window) const {
    return QRect(OuterPosition(window), window->size().grownBy(Frame(window)));
}

qreal WindowSystem::Scale(const QWidget* window) {
    if (const QWindow* w = window->windowHandle()) return w->devicePixelRatio();
    const QScreen* s = window->screen();
    return s ? s->devicePixelRatio() : 1.0;
}

namespace {

QPoint ScreenOrigin(const QWidget* window) {
    const QScreen* s = window->windowHandle() ? window->windowHandle()->screen() : window->screen();
    return s ? s->geometry().topLeft() : QPoint();
}

} // namespace

// Rounded as Qt rounds, so that a position taken to the device and back comes out as it was.
QPoint WindowSystem::ToDevice(const QWidget* window, QPoint p) {
    const QPoint o = ScreenOrigin(window);
    const qreal s = Scale(window);
    return o + QPoint(qRound((p.x() - o.x()) * s), qRound((p.y() - o.y()) * s));
}

QPoint WindowSystem::FromDevice(const QWidget* window, QPoint p) {
    const QPoint o = ScreenOrigin(window);
    const qreal s = Scale(window);
    return o + QPoint(qRound((p.x() - o.x()) / s), qRound((p.y() - o.y()) / s));
}

void WindowSystem::MoveOuter(QWidget* window, QPoint topLeft) { window->move(topLeft); }

void WindowSystem::ResizeFramed(QWidget* window, QSize client) { window->resize(client); }

QPoint WindowSystem::ClientTopLeft(const QWidget* window) const {
    return window->geometry().topLeft();
}

void WindowSystem::KeepPosition(QWidget*, QPoint) {}

void WindowSystem::WatchMinimizeRequests(QObject*, std::function<void(QWidget*)>) {}

void WindowSystem::PassActivation(QWidget* window) { window->activateWindow(); }

namespace {

// One axis of ClientPlaceFor: of the client positions next to the one the outer edge asks
// for, the one whose outer edge reads back as asked, the nearest one otherwise.
int ClientPlaceOnAxis(int outer, int frame, int origin, qreal scale) {
    const auto toDevice = [&](int v) { return origin + qRound((v - origin) * scale); };
    const auto fromDevice = [&](int v) { return origin + qRound((v - origin) / scale); };
    const int wanted = toDevice(outer);
    const int first = fromDevice(wanted + frame);
    int best = first;
    int bestMiss = INT_MAX;
    for (int c = first - 2; c <= first + 2; ++c) {
        const int edge = toDevice(c) - frame;
        const int miss = (fromDevice(edge) == outer ? 0 : 1000) + std::abs(edge - wanted);
        if (miss < bestMiss) {
            best = c;
            bestMiss = miss;
        }
    }
    return best;
}

} // namespace

QPoint WindowSystem::ClientPlaceFor(const QWidget* window, QPoint outerTopLeft,
                                    const QMargins& deviceFrame) {
    const QPoint o = ScreenOrigin(window);
    const qreal s = Scale(window);
    return {ClientPlaceOnAxis(outerTopLeft.x(), deviceFrame.left(), o.x(), s),
            ClientPlaceOnAxis(outerTopLeft.y(), deviceFrame.top(), o.y(), s)};
}
