#include "NativeWindowSystems.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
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
    bool HasEntryWindow() const override { return true; }

    void SkipTaskbar(QWidget* window) override {
        xcb_connection_t* c = Connection();
        if (!c || !window->windowHandle()) return;
        const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
        xcb_atom_t state = Atom(c, "_NET_WM_STATE");
        xcb_atom_t skip = Atom(c, "_NET_WM_STATE_SKIP_TASKBAR");
        xcb_atom_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // Mapped: ask the window manager; the property itself for the next mapping.
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = state;
        ev.data.data32[0] = 1; // add
        ev.data.data32[1] = skip;
        ev.data.data32[3] = 1;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&ev));
        // Once per window: a window shown again still has it.
        bool present = false;
        auto cookie = xcb_get_property(c, 0, w, state, XCB_ATOM_ATOM, 0, 64);
        if (xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr)) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
            const int n = xcb_get_property_value_length(r) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < n; ++i) present = present || atoms[i] == skip;
            free(r);
        }
        if (!present)
            xcb_change_property(c, XCB_PROP_MODE_APPEND, w, state, XCB_ATOM_ATOM, 32, 1, &skip);
        xcb_flush(c);
    }

    void MakeInvisible(QWidget* window) override {
        xcb_connection_t* c = Connection();
        if (!c) return;
        const xcb_window_t w = static_cast<xcb_window_t>(window->winId());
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

    // The window manager would place a newly mapped window anew. Setting the native
    // window's position before it is mapped marks the position as asked for (USPosition),
    // which the window manager then keeps.
    void KeepPosition(QWidget* window) override {
        if (window->windowHandle())
            window->windowHandle()->setPosition(window->geometry().topLeft());
    }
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
