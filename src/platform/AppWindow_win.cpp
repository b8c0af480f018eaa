#include "AppWindow.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWindow>
#include <windows.h>

namespace {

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

} // namespace

// A program window owned by the application window has no taskbar button of its own, and
// disappears with it when the application is minimised. Qt makes the transient parent the
// owner of the native window when it shows it.
void SkipTaskbar(QWidget* window, QWidget* appWindow) {
    QWindow* w = window->windowHandle();
    QWindow* owner = appWindow->windowHandle();
    if (w && owner && w->transientParent() != owner) w->setTransientParent(owner);
}

// The application window: a caption bar with system menu and minimise box, zero size, at
// the centre of the screen; its system menu offers no Maximise, Size or Move. A popup with
// a caption keeps its zero size, where an overlapped window would be given the least size
// a user could drag it to.
void MakeInvisible(QWidget* window) {
    static AppWindowMessages* filter = nullptr;
    const HWND h = reinterpret_cast<HWND>(window->winId());
    if (!filter) {
        filter = new AppWindowMessages;
        QCoreApplication::instance()->installNativeEventFilter(filter);
    }
    if (filter->window == h) return;
    filter->window = h;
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

QMargins OuterFrame(const QWidget* window) {
    if (!window->windowHandle() || !window->windowHandle()->handle()) return {};
    const HWND h = reinterpret_cast<HWND>(window->windowHandle()->winId());
    RECT outer, client;
    if (!GetWindowRect(h, &outer) || !GetClientRect(h, &client)) return {};
    POINT origin{0, 0};
    ClientToScreen(h, &origin);
    return QMargins(origin.x - outer.left, origin.y - outer.top,
                    outer.right - (origin.x + client.right),
                    outer.bottom - (origin.y + client.bottom));
}
