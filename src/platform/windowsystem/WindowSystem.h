#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QObject;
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
    // The application's entry window: on the screen and in the taskbar, nothing drawn, and
    // never calling for the user's attention.
    virtual void MakeInvisible(QWidget* window) = 0;
    // A standard dialog belongs to the program's one entry, as the program's own windows do;
    // called as it is shown.
    virtual void BelongToEntry(QWidget* dialog) { SkipTaskbar(dialog); }
    // Calls `requested` with the program window that something (a pager, a script, the
    // window's own menu) asked to be minimised, for as long as `context` lives, where the
    // window manager may refuse to minimise a window without a taskbar entry. Nothing where
    // every such request reaches the window as a change of its state.
    virtual void WatchMinimizeRequests(QObject* context, std::function<void(QWidget*)> requested);

    // The window's own units are those of a display at 96 pixels per inch: on a scaled
    // display a window measures and places itself as it would at 100 %, and the window
    // system draws it larger. Stored bounds so mean the same at every scale.

    // The frame the window manager puts around a top-level window's client area, in the
    // window's own units, or the frame assumed until it has reported its own.
    virtual QMargins Frame(const QWidget* window) const;
    // Whether the frame has been reported, so that the outer bounds can be trusted.
    virtual bool FrameReported(const QWidget* window) const;
    // Calls `changed` each time the window manager reports a new frame for the window,
    // for as long as `context` lives: where it reports the frame some time after the window
    // is shown, what was placed by a frame assumed until then is placed again. Nothing where
    // the frame is known as the window is shown.
    virtual void WatchFrame(QWidget* window, QObject* context, std::function<void()> changed);
    // Whether the frame is known once the native window exists, before it is first shown
    // (where the window draws its own frame), so that it is sized for its outer bounds then.
    virtual bool FrameKnownBeforeShowing() const { return false; }
    // The outer rectangle's top-left corner in the window's own units, and placing the
    // window by it: Qt's frame position and move() by default.
    virtual QPoint OuterPosition(const QWidget* window) const;
    // Whether the window system tells where a window is. Where it does not (Wayland), the
    // outer bounds' place is only the one the program last set.
    virtual bool ReportsPosition() const { return true; }
    // Whether the window manager has tiled the window: the bounds it gives are its own
    // arrangement, not ones the user chose.
    virtual bool Tiled(const QWidget*) const { return false; }
    virtual void MoveOuter(QWidget* window, QPoint topLeft);
    // The window's outer rectangle: its client area with the frame around it, at its outer
    // position.
    virtual QRect OuterBounds(const QWidget* window) const;

    // How many device pixels the window's screen has for one of the window's own units,
    // and a position converted between the two, about the screen's origin as Qt does.
    static qreal Scale(const QWidget* window);
    static QPoint ToDevice(const QWidget* window, QPoint p);
    static QPoint FromDevice(const QWidget* window, QPoint p);
    // Where the client area goes so that the outer top-left corner, `deviceFrame` (in device
    // pixels) before it, reads back as `outerTopLeft`: Qt keeps a client position in the
    // window's own units and puts the window there again whenever it sizes it, so the place
    // must be one Qt can hold.
    static QPoint ClientPlaceFor(const QWidget* window, QPoint outerTopLeft,
                                 const QMargins& deviceFrame);

    // Resizes the client area of a window the window manager has framed, leaving its place
    // to the window manager.
    virtual void ResizeFramed(QWidget* window, QSize client);
    // Where the window's client area is on the screen, as the window system has it.
    virtual QPoint ClientTopLeft(const QWidget* window) const;
    // Called before a window hidden by minimising is shown again, with its client area's
    // top-left corner as it was, so that it comes back where it was.
    virtual void KeepPosition(QWidget* window, QPoint clientTopLeft);
    // The entry window was activated: the focus goes on to the program's window.
    virtual void PassActivation(QWidget* window);
};
