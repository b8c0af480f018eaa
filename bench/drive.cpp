// Starts a program and watches it from its own X connection, as a user would see it:
// when a window of a given name is mapped and first drawn (Damage on the root window,
// set up before the program starts, so no drawing slips past a watch set up too late),
// clicks through XTEST, the program's processor time over a stretch of time, and its
// peak resident memory. Prints one "key value" line per measurement on stdout; the
// program's own output goes to stderr.
//
//   bench_drive [STEP...] -- PROGRAM [ARG...]
//
// Steps, run in order; times are milliseconds since the previous step ended (the first
// step counts from the start of the program):
//   paint=NAME       wait until a window named NAME is mapped and drawn;
//                    prints "map.NAME <ms>", "paint.NAME <ms>" and "cpu.NAME <ms>",
//                    the program's processor time from its start until then
//                    (blanks in NAME printed as underscores)
//   popup            wait until an override-redirect window (a drop-down list) under
//                    the last click is mapped and drawn; prints "paint.popup <ms>"
//                    and "cpu.popup <ms>" (processor time from the start)
//   click=NAME,X,Y   click at (X, Y) of the client area of the window named NAME
//   file=PATH        wait until PATH exists (a stand-in's sign of life)
//   sleep=SECONDS    wait
//   cpu=SECONDS      prints "cpu <ms per second>": the program's processor time, all
//                    its threads, on the scheduler's nanosecond clock, over that time
// At the end: "hwm <kB>", the peak resident memory (VmHWM read before the program is
// killed, or the rusage of a program that ended by itself); then the program's whole
// process group is killed. Exit status 1 when a step was not seen in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A step not seen within this time fails the run.
constexpr double kTimeoutMs = 120000;

struct TopWindow {
    std::string name;
    bool overrideRedirect = false;
    bool mapped = false;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned long stacking = 0; // order of mapping: a later one lies on top
    Clock::time_point mappedAt;
    bool painted = false;
    Clock::time_point paintedAt;
};

Display* dpy = nullptr;
::Window root = 0;
int damageBase = 0;
Atom netWmName = 0, utf8String = 0;
std::map<::Window, TopWindow> windows;
unsigned long mapCount = 0;

pid_t child = -1;
bool childEnded = false;
rusage childUsage{};

std::string ReadName(::Window w) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8String, &type, &format, &n,
                           &after, &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
        if (!name.empty()) return name;
    }
    char* wmName = nullptr;
    if (XFetchName(dpy, w, &wmName) && wmName) {
        name = wmName;
        XFree(wmName);
    }
    return name;
}

void OnMap(::Window w, bool overrideRedirect) {
    TopWindow& t = windows[w];
    t.mapped = true;
    t.overrideRedirect = overrideRedirect;
    t.mappedAt = Clock::now();
    t.painted = false;
    t.stacking = ++mapCount;
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, w, &a)) {
        t.overrideRedirect = a.override_redirect;
        t.x = a.x;
        t.y = a.y;
        t.w = a.width + 2 * a.border_width;
        t.h = a.height + 2 * a.border_width;
    }
    t.name = ReadName(w);
}

// Drawing anywhere on the screen: the window on top under the rectangle was drawn.
void OnDamage(const XRectangle& r) {
    TopWindow* top = nullptr;
    for (auto& [id, t] : windows) {
        if (!t.mapped) continue;
        if (r.x >= t.x + t.w || t.x >= r.x + r.width || r.y >= t.y + t.h || t.y >= r.y + r.height)
            continue;
        if (!top || t.stacking > top->stacking) top = &t;
    }
    if (top && !top->painted) {
        top->painted = true;
        top->paintedAt = Clock::now();
    }
}

void Handle(XEvent& e) {
    if (e.type == damageBase + XDamageNotify) {
        OnDamage(reinterpret_cast<XDamageNotifyEvent&>(e).area);
        return;
    }
    switch (e.type) {
    case MapNotify:
        if (e.xmap.event == root) OnMap(e.xmap.window, e.xmap.override_redirect);
        break;
    case UnmapNotify:
        if (auto it = windows.find(e.xunmap.window); it != windows.end()) it->second.mapped = false;
        break;
    case DestroyNotify:
        // Kept: a program may draw and end within one batch of events.
        if (auto it = windows.find(e.xdestroywindow.window); it != windows.end())
            it->second.mapped = false;
        break;
    case ConfigureNotify:
        if (auto it = windows.find(e.xconfigure.window); it != windows.end()) {
            it->second.x = e.xconfigure.x;
            it->second.y = e.xconfigure.y;
            it->second.w = e.xconfigure.width + 2 * e.xconfigure.border_width;
            it->second.h = e.xconfigure.height + 2 * e.xconfigure.border_width;
        }
        break;
    default:
        break;
    }
}

void ReapChild() {
    if (child > 0 && !childEnded) {
        int status;
        if (wait4(child, &status, WNOHANG, &childUsage) == child) childEnded = true;
    }
}

// Handles events until done() or the time is up. Window names are read again now and
// then, in case a name is set after its window was mapped.
bool Pump(const std::function<bool()>& done, double timeoutMs) {
    const auto end = Clock::now() + std::chrono::duration<double, std::milli>(timeoutMs);
    auto lastRename = Clock::now();
    for (;;) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            Handle(e);
        }
        if (done()) return true;
        const auto now = Clock::now();
        if (now >= end) return false;
        if (Ms(lastRename, now) > 50) {
            for (auto& [id, t] : windows)
                if (t.mapped) t.name = ReadName(id);
            lastRename = now;
            if (done()) return true;
        }
        ReapChild();
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, 10);
    }
}

// The window of that name mapped last; with painted, also one drawn since.
TopWindow* FindNamed(const std::string& name, bool painted) {
    TopWindow* found = nullptr;
    for (auto& [id, t] : windows)
        if (t.name == name && (painted ? t.painted : t.mapped) &&
            (!found || t.stacking > found->stacking))
            found = &t;
    return found;
}

// Windows come and go while they are looked at.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

::Window IdOf(const TopWindow* w) {
    for (auto& [id, t] : windows)
        if (&t == w) return id;
    return 0;
}

// The scheduler's run time of every thread of the process, in nanoseconds.
long long CpuNs(pid_t pid) {
    long long sum = 0;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream f(dir + "/" + e->d_name + "/schedstat");
        long long ns = 0;
        if (f >> ns) sum += ns;
    }
    closedir(d);
    return sum;
}

long HwmKb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "bench_drive: %s not seen in time\n", what.c_str());
    std::printf("failed %s\n", what.c_str());
    if (child > 0) {
        kill(-child, SIGKILL);
        if (!childEnded) waitpid(child, nullptr, 0);
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> steps;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) steps.emplace_back(argv[i]);
    if (i + 1 >= argc) {
        std::fprintf(stderr, "usage: bench_drive [STEP...] -- PROGRAM [ARG...]\n");
        return 2;
    }
    char** program = argv + i + 1;

    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bench_drive: cannot open the display\n");
        return 2;
    }
    int damageError, xtestEvent, xtestError, major, minor;
    if (!XDamageQueryExtension(dpy, &damageBase, &damageError) ||
        !XTestQueryExtension(dpy, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "bench_drive: the X server lacks DAMAGE or XTEST\n");
        return 2;
    }
    XSetErrorHandler(IgnoreError);
    root = DefaultRootWindow(dpy);
    netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8String = XInternAtom(dpy, "UTF8_STRING", False);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, False);

    const auto start = Clock::now();
    child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(2, 1);
        execvp(program[0], program);
        std::perror(program[0]);
        _exit(127);
    }
    setpgid(child, child);

    auto last = start;
    int lastClickX = -1;
    for (const std::string& step : steps) {
        const auto eq = step.find('=');
        const std::string kind = step.substr(0, eq);
        const std::string arg = eq == std::string::npos ? "" : step.substr(eq + 1);
        if (kind == "paint") {
            TopWindow* w = nullptr;
            if (!Pump([&] { return (w = FindNamed(arg, true)) != nullptr; }, kTimeoutMs))
                return Fail(step);
            // A key is one word: blanks in the name become underscores.
            std::string key = arg;
            std::replace(key.begin(), key.end(), ' ', '_');
            // The processor time the program has used so far: unlike the wall-clock
            // time, hardly touched by other work on a busy machine.
            const long long cpu = childEnded ? -1 : CpuNs(child);
            std::printf("map.%s %.2f\n", key.c_str(), Ms(last, w->mappedAt));
            std::printf("paint.%s %.2f\n", key.c_str(), Ms(last, w->paintedAt));
            if (cpu >= 0) std::printf("cpu.%s %.2f\n", key.c_str(), cpu / 1e6);
            last = w->paintedAt;
        } else if (kind == "popup") {
            const auto since = last;
            TopWindow* w = nullptr;
            auto seen = [&] {
                for (auto& [id, t] : windows)
                    if (t.mapped && t.overrideRedirect && t.mappedAt >= since && t.painted &&
                        lastClickX >= t.x && lastClickX < t.x + t.w) {
                        w = &t;
                        return true;
                    }
                return false;
            };
            if (!Pump(seen, kTimeoutMs)) return Fail(step);
            const long long cpu = childEnded ? -1 : CpuNs(child);
            std::printf("paint.popup %.2f\n", Ms(last, w->paintedAt));
            if (cpu >= 0) std::printf("cpu.popup %.2f\n", cpu / 1e6);
            last = w->paintedAt;
        } else if (kind == "click") {
            const auto c1 = arg.rfind(',');
            const auto c0 = arg.rfind(',', c1 - 1);
            const std::string name = arg.substr(0, c0);
            const int x = std::atoi(arg.substr(c0 + 1).c_str());
            const int y = std::atoi(arg.substr(c1 + 1).c_str());
            TopWindow* w = nullptr;
            if (!Pump([&] { return (w = FindNamed(name, false)) != nullptr; }, kTimeoutMs))
                return Fail(step);
            int rx, ry;
            ::Window unused;
            XTranslateCoordinates(dpy, IdOf(w), root, x, y, &rx, &ry, &unused);
            XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XSync(dpy, False);
            lastClickX = rx;
            last = Clock::now();
        } else if (kind == "file") {
            struct stat st;
            if (!Pump([&] { return stat(arg.c_str(), &st) == 0; }, kTimeoutMs)) return Fail(step);
            last = Clock::now();
        } else if (kind == "sleep") {
            Pump([] { return false; }, std::atof(arg.c_str()) * 1000);
            last = Clock::now();
        } else if (kind == "cpu") {
            const double seconds = std::atof(arg.c_str());
            const long long before = CpuNs(child);
            const auto from = Clock::now();
            Pump([] { return false; }, seconds * 1000);
            const long long after = CpuNs(child);
            const double wall = Ms(from, Clock::now()) / 1000;
            if (before < 0 || after < 0 || childEnded) return Fail(step + " (program ended)");
            std::printf("cpu %.3f\n", (after - before) / 1e6 / wall);
            last = Clock::now();
        } else {
            std::fprintf(stderr, "bench_drive: unknown step %s\n", step.c_str());
            return Fail(step);
        }
        std::fflush(stdout);
    }

    ReapChild();
    long hwm = childEnded ? -1 : HwmKb(child);
    kill(-child, SIGKILL);
    if (!childEnded) {
        int status;
        wait4(child, &status, 0, &childUsage);
    }
    std::printf("hwm %ld\n", std::max(hwm, childUsage.ru_maxrss));
    XCloseDisplay(dpy);
    return 0;
}
