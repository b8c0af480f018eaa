#include "DisplayChoice.h"

#include "NativeWindowSystems.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool WaylandDisplayReachable() {
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty()) name = "wayland-0";
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) return false;
        path = runtime + '/' + name;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(addr.sun_path))) return false;
    std::copy(path.begin(), path.end(), addr.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

} // namespace

bool ChooseDisplay() {
    // The platform may be asked for as a list with options: "wayland;xcb", "xcb:opt".
    bool wayland = false;
    for (const QByteArray& entry : qgetenv("QT_QPA_PLATFORM").split(';')) {
        const QByteArray name = entry.split(':').first().trimmed();
        if (name.isEmpty()) continue;
        if (name.startsWith("wayland"))
            wayland = true;
        else if (name != "xcb")
            return true;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) wayland = true;
    if (X11DisplayReachable()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    if (wayland && WaylandDisplayReachable()) {
        qputenv("QT_QPA_PLATFORM", "wayland");
        return true;
    }
    ReportNoDisplay();
    return false;
}
