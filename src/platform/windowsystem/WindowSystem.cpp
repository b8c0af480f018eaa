#include "WindowSystem.h"

#include "NativeWindowSystems.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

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

QRect WindowSystem::OuterBounds(const QWidget* window) const { return window->frameGeometry(); }

void WindowSystem::MoveOuter(QWidget* window, QPoint topLeft) { window->move(topLeft); }

void WindowSystem::ResizeFramed(QWidget* window, QSize client) { window->resize(client); }

QPoint WindowSystem::ClientTopLeft(const QWidget* window) const {
    return window->geometry().topLeft();
}

void WindowSystem::KeepPosition(QWidget*, QPoint) {}

void WindowSystem::WatchMinimizeRequests(QObject*, std::function<void(QWidget*)>) {}

void WindowSystem::PassActivation(QWidget* window) { window->activateWindow(); }
