#pragma once

#include <QMargins>
#include <QString>
#include <memory>

class QWidget;

// What the window system does differently, behind one small interface: the program's one
// taskbar entry, the frame around a window and where a window comes back. The one in use
// is chosen once, from Qt's platform name.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The window system the application runs on.
    static WindowSystem& Current();
    static std::unique_ptr<WindowSystem> ForPlatform(const QString& platformName);

    // Whether the application window stands in as the program's one taskbar entry, drawn
    // as nothing. Where it cannot, every window keeps an entry of its own and is minimised
    // on its own.
    virtual bool HasEntryWindow() const = 0;
    // No taskbar entry of the window's own; called at every showing.
    virtual void SkipTaskbar(QWidget* window) = 0;
    // The application's entry window: on the screen and in the taskbar, nothing drawn.
    virtual void MakeInvisible(QWidget* window) = 0;

    // The frame the window manager puts around a top-level window's client area, or the
    // frame assumed until it has reported its own.
    virtual QMargins Frame(const QWidget* window) const;
    // Whether the frame has been reported, so that the outer bounds can be trusted.
    virtual bool FrameReported(const QWidget* window) const;

    // Called before a window hidden by minimising is shown again, so that it comes back
    // where it was.
    virtual void KeepPosition(QWidget* window);
    // The entry window was activated: the focus goes on to the program's window.
    virtual void PassActivation(QWidget* window);
};
