#include "NativeWindowSystems.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

// The frame of a sizeable window with a caption bar at 96 pixels per inch, in the window's
// own units: the outer sizes of the layouts include it.
const QMargins kStandardFrame(4, 23, 4, 4);

xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, cookie, nullptr);
    xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// The window manager sets _NET_FRAME_EXTENTS on the client window when it frames it and
// whenever the frame changes. Qt takes note of the change only as it handles the event,
// so the watcher is called after that, from the event loop.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QObject* context, xcb_window_t window, xcb_atom_t extents,
               std::function<void()> changed)
        : QObject(context), window_(window), extents_(extents), changed_(std::move(changed)) {
        qApp->installNativeEventFilter(this);
    }
    ~FrameWatch() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window == window_ && notify->atom == extents_)
            QMetaObject::invokeMethod(this, changed_, Qt::QueuedConnection);
        return false;
    }

private:
    xcb_window_t window_;
    xcb_atom_t extents_;
    std::function<void()> changed_;
};

xcb_window_t Root(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// A request to the window manager about one of the window's _NET_WM_STATE flags.
void SendState(xcb_connection_t* c, xcb_window_t w, uint32_t action, xcb_atom_t flag) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = Atom(c, "_NET_WM_STATE");
    ev.data.data32[0] = action; // 0 remove, 1 add
    ev.data.data32[1] = flag;
    ev.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, Root(c),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

bool HasState(xcb_connection_t* c, xcb_window_t w, xcb_atom_t flag) {
    bool present = false;
    auto cookie = xcb_get_property(c, 0, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64);
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i) present = present || atoms[i] == flag;
        free(r);
    }
    return present;
}

// The window manager's own name, as it announces itself on the root window.
QByteArray WindowManagerName(xcb_connection_t* c) {
    auto window = [c](xcb_window_t on) {
        xcb_window_t w = XCB_WINDOW_NONE;
        auto cookie =
            xcb_get_property(c, 0, on, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
            if (xcb_get_property_value_length(r) == 4)
                w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            free(r);
        }
        return w;
    };
    const xcb_window_t check = window(Root(c));
    if (check == XCB_WINDOW_NONE || window(check) != check) return {};
    QByteArray name;
    auto cookie =
        xcb_get_property(c, 0, check, Atom(c, "_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
        name = QByteArray(static_cast<const char*>(xcb_get_property_value(r)),
                          xcb_get_property_value_length(r));
        free(r);
    }
    return name;
}

// Window managers of compositors that show no taskbar for X11 windows, where a window
// standing in as the program's entry would only show as a dot of its own.
bool WithoutTaskbar(xcb_connection_t* c) { return WindowManagerName(c) == "Weston WM"; }

// Keeps one _NET_WM_STATE flag of a window set or clear while it is on the screen. The
// window manager decides on the flags as it maps the window and drops them all when it
// withdraws it, which may come after they were set for the next mapping; a busy window
// manager then maps the window without them. So each change of the state, and each
// mapping, is answered with a request once the window is mapped.
//  - The program's windows other than the entry stay out of the taskbar.
//  - Some window managers (KWin, Mutter) mark a window that is mapped without being
//    activated as calling for attention, and the taskbar highlights its entry until it
//    is activated: the entry never asks for that.
class KeepState : public QObject, public QAbstractNativeEventFilter {
public:
    KeepState(QObject* context, xcb_window_t window, const char* flag, bool set)
        : QObject(context), window_(window), state_(Atom(Connection(), "_NET_WM_STATE")),
          flag_(Atom(Connection(), flag)), set_(set) {
        qApp->installNativeEventFilter(this);
    }
    ~KeepState() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t kind = event->response_type & 0x7f;
        bool ours = false;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            ours = notify->window == window_ && notify->atom == state_;
        } else if (kind == XCB_MAP_NOTIFY &&
                   reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window_) {
            ours = true;
            asked_ = false;
        }
        if (ours)
            QMetaObject::invokeMethod(
                this, [this] { Keep(); }, Qt::QueuedConnection);
        return false;
    }

private:
    // Asks once until the flag is as it should be or the window is mapped anew, so that a
    // window manager that rewrites the state without the flag is not asked forever.
    void Keep() {
        xcb_connection_t* c = Connection();
        if (!c || !Mapped(c)) return;
        if (HasState(c, window_, flag_) == set_) {
            asked_ = false;
            return;
        }
        if (asked_) return;
        asked_ = true;
        SendState(c, window_, set_ ? 1 : 0, flag_);
        xcb_flush(c);
    }

    bool Mapped(xcb_connection_t* c) const {
        auto* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window_), nullptr);
        const bool mapped = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
        free(a);
        return mapped;
    }

    xcb_window_t window_;
    xcb_atom_t state_;
    xcb_atom_t flag_;
    bool set_;
    bool asked_ = false;
};

// A pager or a script asks for a window to be minimised by a WM_CHANGE_STATE message to the
// root window. Some window managers (xfwm4) never minimise a window without a taskbar entry,
// and the program would not learn of the request: it takes note of the message itself, which
// reaches every client that watches the root window's substructure. It watches through a
// connection of its own, so that Qt is not handed every other window's changes.
class MinimizeRequests : public QObject {
public:
    MinimizeRequests(QObject* context, std::function<void(QWidget*)> requested)
        : QObject(context), requested_(std::move(requested)) {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) return;
        changeState_ = Atom(c_, "WM_CHANGE_STATE");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, Root(c_), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        auto* notifier =
            new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &MinimizeRequests::Read);
    }
    ~MinimizeRequests() override { xcb_disconnect(c_); }

private:
    void Read() {
        constexpr uint32_t kIconicState = 3;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (m->type == changeState_ && m->format == 32 && m->data.data32[0] == kIconicState)
                    for (QWidget* top : QApplication::topLevelWidgets())
                        if (top->internalWinId() == m->window && top->isVisible()) requested_(top);
            }
            free(event);
        }
    }

    xcb_connection_t* c_ = nullptr;
    xcb_atom_t changeState_ = XCB_ATOM_NONE;
    std::function<void(QWidget*)> requested_;
};

class X11WindowSystem : public WindowSystem {
    // The client area's top-left corner on the root window and the frame's extents, in
    // device pixels; false until the window manager has framed the window.
    bool DevicePlace(const QWidget* window, QPoint& client, QMargins& frame) const {
        xcb_connection_t* c = Connection();
        if (!c || !window->isVisible() || !FrameReported(window)) return false;
        const auto w = static_cast<xcb_window_t>(window->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        static const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
        auto place = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0),
                                                     nullptr);
        auto got = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
        const bool known = place && got && xcb_get_property_value_length(got) == 16;
        if (known) {
            const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(got));
            client = QPoint(place->dst_x, place->dst_y);
            frame = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
        }
        free(place);
        free(got);
        return known;
    }

public:
    X11WindowSystem() {
        xcb_connection_t* c = Connection();
        entry_ = !c || !WithoutTaskbar(c);
    }

    bool HasEntryWindow() const override { return entry_; }

    void SkipTaskbar(QWidget* window) override {
        xcb_connection_t* c = Connection();
        if (!entry_ || !c || !window->windowHandle()) return;
        const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
        const xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        // Mapped: ask the window manager; the property itself for the next mapping.
        SendState(c, w, 1, skip);
        // Once per window: a window shown again still has it.
        if (!HasState(c, w, skip))
            xcb_change_property(c, XCB_PROP_MODE_APPEND, w, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
                                32, 1, &skip);
        xcb_flush(c);
        // And whenever the window manager maps it without the flag after all: one watcher
        // for each native window the widget has had.
        static const char* const kept = "_plaqo_skip_taskbar_kept";
        if (window->property(kept).value<xcb_window_t>() != w) {
            window->setProperty(kept, QVariant::fromValue(w));
            new KeepState(window, w, "_NET_WM_STATE_SKIP_TASKBAR", true);
        }
    }

    // Transient for the entry window: a taskbar leaves out a dialog that belongs to another
    // window, and the window manager keeps it with the program's windows.
    void BelongToEntry(QWidget* dialog) override {
        if (!entry_) return;
        dialog->winId();
        if (entryWindow_ && entryWindow_->windowHandle())
            dialog->windowHandle()->setTransientParent(entryWindow_->windowHandle());
        SkipTaskbar(dialog);
    }

    void WatchMinimizeRequests(QObject* context, std::function<void(QWidget*)> requested) override {
        if (Connection()) new MinimizeRequests(context, std::move(requested));
    }

    void MakeInvisible(QWidget* window) override {
        xcb_connection_t* c = Connection();
        if (!c) return;
        const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
        if (entryWindow_ != window) {
            entryWindow_ = window;
            new KeepState(window, w, "_NET_WM_STATE_DEMANDS_ATTENTION", false);
        }
        // An empty bounding shape: mapped, listed by the taskbar, but nothing on the screen.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                             w, 0, 0, 0, nullptr);
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, w,
                             0, 0, 0, nullptr);
        xcb_flush(c);
    }

    // The window manager reports the frame some time after the window is mapped; until
    // then Qt reports none.
    QMargins Frame(const QWidget* window) const override {
        return FrameReported(window) && window->isVisible() ? window->windowHandle()->frameMargins()
                                                            : kStandardFrame;
    }
    bool FrameReported(const QWidget* window) const override {
        return window->windowHandle() && !window->windowHandle()->frameMargins().isNull();
    }

    // At 100 % Qt's own frame geometry, which stays right through a minimise and restore
    // (the frame read back from the server does not: Openbox clears it while the window
    // is hidden).
    QRect OuterBounds(const QWidget* window) const override {
        if (Scale(window) == 1.0) return window->frameGeometry();
        return WindowSystem::OuterBounds(window);
    }

    // Read from the X server in device pixels: Qt rounds the client area's position and
    // the frame each on its own, and on a scaled display their difference can come out a
    // pixel off the place asked for.
    QPoint OuterPosition(const QWidget* window) const override {
        QPoint client;
        QMargins frame;
        if (!DevicePlace(window, client, frame)) return WindowSystem::OuterPosition(window);
        return FromDevice(window, client - QPoint(frame.left(), frame.top()));
    }

    // On a scaled display, once framed, by the client area's place (the window manager
    // keeps a client placed so where it is), in a place Qt can hold; otherwise by the
    // frame's, as Qt does.
    void MoveOuter(QWidget* window, QPoint topLeft) override {
        QPoint client;
        QMargins frame;
        if (Scale(window) == 1.0 || !DevicePlace(window, client, frame))
            return WindowSystem::MoveOuter(window, topLeft);
        window->setGeometry(QRect(ClientPlaceFor(window, topLeft, frame), window->size()));
    }

    void WatchFrame(QWidget* window, QObject* context, std::function<void()> changed) override {
        xcb_connection_t* c = Connection();
        if (!c) return;
        static const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
        new FrameWatch(context, static_cast<xcb_window_t>(window->winId()), extents,
                       std::move(changed));
    }

    // A tiling window manager (sway, through XWayland) marks the windows it tiles as
    // maximised, but gives them a share of the screen rather than its free area, and
    // draws their borders itself without reporting a frame.
    bool Tiled(const QWidget* window) const override {
        const QScreen* screen = window->screen();
        return window->isMaximized() && screen &&
               (!FrameReported(window) || OuterBounds(window) != screen->availableGeometry());
    }

    // Qt sends its idea of the place along with the size, which IceWM at times applies as
    // if the caption bar were not there: only the size is asked for, and Qt learns of it as
    // the window manager carries it out.
    void ResizeFramed(QWidget* window, QSize client) override {
        xcb_connection_t* c = Connection();
        // On a scaled display Qt's own resize, which keeps its rounding of the place and the
        // size in step with the move made just before.
        if (!c || !window->internalWinId() || Scale(window) != 1.0)
            return WindowSystem::ResizeFramed(window, client);
        const uint32_t size[] = {uint32_t(client.width()), uint32_t(client.height())};
        xcb_configure_window(c, static_cast<xcb_window_t>(window->internalWinId()),
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(c);
    }

    // Asked of the server: Qt's idea of the place can lag behind where the window manager
    // does not report a move of the frame to the client (Metacity).
    QPoint ClientTopLeft(const QWidget* window) const override {
        xcb_connection_t* c = Connection();
        if (!c || !window->internalWinId()) return WindowSystem::ClientTopLeft(window);
        auto cookie = xcb_translate_coordinates(
            c, static_cast<xcb_window_t>(window->internalWinId()), Root(c), 0, 0);
        QPoint p = WindowSystem::ClientTopLeft(window);
        if (auto* r = xcb_translate_coordinates_reply(c, cookie, nullptr)) {
            p = FromDevice(window, QPoint(r->dst_x, r->dst_y));
            free(r);
        }
        return p;
    }

    // The window manager would place a newly mapped window anew. Setting the native
    // window's position before it is mapped marks the position as asked for (USPosition),
    // which the window manager then keeps. The widget's own idea of its place, which Qt asks
    // for as it shows the window, is put right first where it lags behind (Metacity).
    void KeepPosition(QWidget* window, QPoint clientTopLeft) override {
        if (window->geometry().topLeft() != clientTopLeft)
            window->setGeometry(QRect(clientTopLeft, window->size()));
        if (window->windowHandle()) window->windowHandle()->setPosition(clientTopLeft);
    }

private:
    bool entry_ = true;
    QPointer<QWidget> entryWindow_;
};

} // namespace

std::unique_ptr<WindowSystem> CreateX11WindowSystem() {
    return std::make_unique<X11WindowSystem>();
}

bool X11DisplayReachable() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c) xcb_disconnect(c);
    return ok;
}
