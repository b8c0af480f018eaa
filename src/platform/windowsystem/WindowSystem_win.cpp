#include "NativeWindowSystems.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <windows.h>

namespace {

// Messages of the application window that Qt would handle otherwise.
class AppWindowMessages : public QAbstractNativeEventFilter {
public:
    HWND window = nullptr;

    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const MSG* m = static_cast<const MSG*>(message);
        // The session ends: the close query has answered the question before it and saved,
        // so the program stops at once, with nothing more saved.
        if (m->message == WM_ENDSESSION && m->wParam) ExitProcess(0);
        // Qt gives a window at least the size of its frame around a client area of one
        // pixel; the application window keeps no size and stays at the centre of the
        // screen, whoever moves or sizes it.
        if (m->hwnd != window || m->message != WM_WINDOWPOSCHANGING) return false;
        auto* pos = reinterpret_cast<WINDOWPOS*>(m->lParam);
        pos->cx = 0;
        pos->cy = 0;
        pos->x = GetSystemMetrics(SM_CXSCREEN) / 2;
        pos->y = GetSystemMetrics(SM_CYSCREEN) / 2;
        return false;
    }
};

// The window rectangle around the client area, in device pixels. Known as soon as the
// native window exists, shown or not.
QMargins DeviceFrame(HWND h) {
    RECT outer, client;
    if (!GetWindowRect(h, &outer) || !GetClientRect(h, &client)) return {};
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    return QMargins(origin.x - outer.left, origin.y - outer.top,
                    outer.right - (origin.x + client.right),
                    outer.bottom - (origin.y + client.bottom));
}

HWND NativeWindow(const QWidget* window) {
    const QWindow* w = window->windowHandle();
    return w && w->handle() ? reinterpret_cast<HWND>(w->winId()) : nullptr;
}

class WindowsWindowSystem : public WindowSystem {
public:
    bool HasEntryWindow() const override { return true; }

    // A program window owned by the application window has no taskbar button of its own,
    // and disappears with it when the application is minimised. Qt makes the transient
    // parent the owner of the native window when it shows it.
    void SkipTaskbar(QWidget* window) override {
        QWindow* w = window->windowHandle();
        QWindow* owner = appWindow_ ? appWindow_->windowHandle() : nullptr;
        if (w && owner && w->transientParent() != owner) w->setTransientParent(owner);
    }

    // The application window: a caption bar with system menu and minimise box, zero size,
    // at the centre of the screen; its system menu offers no Maximise, Size or Move. A popup
    // with a caption keeps its zero size, where an overlapped window would be given the
    // least size a user could drag it to.
    void MakeInvisible(QWidget* window) override {
        appWindow_ = window;
        const HWND h = reinterpret_cast<HWND>(window->winId());
        if (messages_.window == h) return;
        if (!messages_.window) QCoreApplication::instance()->installNativeEventFilter(&messages_);
        messages_.window = h;
        SetWindowLongPtrA(h, GWL_STYLE,
                          WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX |
                              (GetWindowLongPtrA(h, GWL_STYLE) & (WS_VISIBLE | WS_MINIMIZE)));
        SetWindowLongPtrA(h, GWL_EXSTYLE, 0);
        if (HMENU menu = GetSystemMenu(h, FALSE)) {
            DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
            DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
        }
        SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    // The frame the system gives the window at 96 pixels per inch, whatever the display's
    // scale: the frame a program that knows of no scaling sees, and the one the layouts'
    // outer sizes were made with. Its own frame at the display's scale, in device pixels,
    // is larger by no exact factor (a caption's text is not scaled in proportion), so it
    // would take a different share off the outer size at each scale.
    QMargins Frame(const QWidget* window) const override {
        const HWND h = NativeWindow(window);
        if (!h) return {};
        const QMargins device = DeviceFrame(h);
        const qreal scale = Scale(window);
        if (scale == 1.0) return device;
        using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
        static const auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
        RECT r{0, 0, 0, 0};
        if (adjust && adjust(&r, DWORD(GetWindowLongPtrA(h, GWL_STYLE)), GetMenu(h) != nullptr,
                             DWORD(GetWindowLongPtrA(h, GWL_EXSTYLE)), 96))
            return QMargins(-r.left, -r.top, r.right, r.bottom);
        return QMargins(qRound(device.left() / scale), qRound(device.top() / scale),
                        qRound(device.right() / scale), qRound(device.bottom() / scale));
    }
    bool FrameKnownBeforeShowing() const override { return true; }

    // The whole window rectangle, side and bottom borders included, which Qt leaves out of
    // its frame geometry.
    QPoint OuterPosition(const QWidget* window) const override {
        const HWND h = NativeWindow(window);
        RECT outer;
        if (!h || !GetWindowRect(h, &outer)) return WindowSystem::OuterPosition(window);
        return FromDevice(window, QPoint(outer.left, outer.top));
    }

    // Placed by the window rectangle, so that the place read back is the place asked for at
    // every scale; through Qt, which would otherwise put the window back at its own idea of
    // the place.
    void MoveOuter(QWidget* window, QPoint topLeft) override {
        const HWND h = NativeWindow(window);
        if (!h) return WindowSystem::MoveOuter(window, topLeft);
        window->setGeometry(QRect(ClientPlaceFor(window, topLeft, DeviceFrame(h)), window->size()));
    }

private:
    QPointer<QWidget> appWindow_;
    AppWindowMessages messages_;
};

} // namespace

std::unique_ptr<WindowSystem> CreateWindowsWindowSystem() {
    return std::make_unique<WindowsWindowSystem>();
}
