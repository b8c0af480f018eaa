// The floor below any toolkit: Xlib and Xft map a 365 x 132 window and draw the name in
// 64-pixel IPAPGothic on its first exposure, and end shortly after (so that a watcher
// still finds the window when it looks).
#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main() {
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_bare_xft: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    Visual* visual = DefaultVisual(dpy, screen);
    Colormap colormap = DefaultColormap(dpy, screen);

    // No background, as a Qt window has: the server paints nothing on mapping, so the
    // first drawing seen is the program's own.
    XSetWindowAttributes a{};
    a.background_pixmap = None;
    a.event_mask = ExposureMask;
    ::Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 365, 132, 0, CopyFromParent,
                               InputOutput, visual, CWBackPixmap | CWEventMask, &a);
    const char* title = "bench-xft";
    XStoreName(dpy, w, title);
    XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False),
                    XInternAtom(dpy, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), std::strlen(title));
    XMapWindow(dpy, w);

    XftFont* font = XftFontOpen(dpy, screen, XFT_FAMILY, XftTypeString, "IPAPGothic",
                                XFT_PIXEL_SIZE, XftTypeDouble, 64.0, nullptr);
    XftDraw* draw = XftDrawCreate(dpy, w, visual, colormap);
    XftColor black, face;
    XftColorAllocName(dpy, visual, colormap, "black", &black);
    XftColorAllocName(dpy, visual, colormap, "#d4d0c8", &face);

    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type != Expose) continue;
        const char* text = "山田 太郎";
        XftDrawRect(draw, &face, 0, 0, 365, 132);
        XftDrawStringUtf8(draw, &black, font, 8, 8 + font->ascent,
                          reinterpret_cast<const FcChar8*>(text),
                          static_cast<int>(std::strlen(text)));
        XSync(dpy, False);
        usleep(300000);
        break;
    }
    XftDrawDestroy(draw);
    XftFontClose(dpy, font);
    XCloseDisplay(dpy);
    return 0;
}
