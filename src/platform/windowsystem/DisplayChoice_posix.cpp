#include "DisplayChoice.h"

#include "NativeWindowSystems.h"

#include <QByteArray>
#include <QDir>
#include <QLibraryInfo>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A compositor that takes the connection but never answers would keep Qt's Wayland side
// waiting for ever in its first round trip: one sync request must be answered in a while.
bool CompositorAnswers(int fd) {
    // wl_display (object 1), request 0 (sync), 12 bytes, the new callback object 2; the
    // wire is in the machine's own byte order.
    const std::uint32_t sync[3] = {1, 12u << 16, 2};
    if (send(fd, sync, sizeof sync, MSG_NOSIGNAL) != ssize_t(sizeof sync)) return false;
    pollfd p{fd, POLLIN, 0};
    char reply[32];
    return poll(&p, 1, 5000) == 1 && recv(fd, reply, sizeof reply, 0) > 0;
}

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
    const bool ok =
        connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && CompositorAnswers(fd);
    close(fd);
    return ok;
}

// Whether Qt can find its Wayland platform, where it looks for platforms.
bool WaylandPlatformInstalled() {
    QStringList dirs;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        dirs = own.split(u':', Qt::SkipEmptyParts);
    else
        dirs << QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms"_qs;
    for (const QString& dir : std::as_const(dirs))
        if (!QDir(dir).entryList({u"*qwayland*"_qs}, QDir::Files).isEmpty()) return true;
    return false;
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
        if (!WaylandPlatformInstalled()) {
            // A working session all the same: say what is missing, not that there is none.
            std::fputs("plaqo: Qt の Wayland プラットフォームがないため、ディスプレイを開けません"
                       " (qt6-wayland)。 No display could be opened: Qt's Wayland platform is"
                       " missing; install the package qt6-wayland.\n",
                       stderr);
            return false;
        }
        qputenv("QT_QPA_PLATFORM", "wayland");
        return true;
    }
    ReportNoDisplay();
    return false;
}
