// Looks at the program's windows from inside Wine, where the X side cannot tell: which
// window owns which, their styles, sizes and show states. (System menus are not readable
// from another process under Wine.)
//   winprobe list            one line per top-level window of plaqo.exe
//   winprobe endsession      asks every top-level window of plaqo.exe whether the session
//                            may end, then tells them it ends, as the system does at log-off
//   winprobe run SHOW EXE    starts EXE in the current directory with the show request SHOW
//                            in its start-up information, as a shortcut set to run
//                            minimised (7) or maximised (3) does, and returns its exit
//                            status once it ends. (Wine's start /min passes 2, not 7.)
// Window handles are printed in hexadecimal. Output goes to standard output in UTF-8.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* s) {
    char buf[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, buf, sizeof buf, nullptr, nullptr);
    return n > 0 ? std::string(buf) : std::string();
}

bool OfPlaqo(HWND h) {
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!p) return false;
    wchar_t path[MAX_PATH];
    DWORD size = MAX_PATH;
    const bool ok = QueryFullProcessImageNameW(p, 0, path, &size) != 0;
    CloseHandle(p);
    if (!ok) return false;
    const wchar_t* base = wcsrchr(path, L'\\');
    return _wcsicmp(base ? base + 1 : path, L"plaqo.exe") == 0;
}

std::vector<HWND> PlaqoWindows() {
    std::vector<HWND> found;
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            wchar_t cls[64];
            GetClassNameW(h, cls, 64);
            // Input-method windows every GUI thread has are no program windows.
            if (wcscmp(cls, L"IME") != 0 && OfPlaqo(h))
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void List() {
    for (HWND h : PlaqoWindows()) {
        wchar_t title[256];
        GetWindowTextW(h, title, 256);
        RECT r;
        GetWindowRect(h, &r);
        const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
        // Wine's X11 driver keeps each window's X window id as a property of the window;
        // 0 where it has none (yet) or outside Wine.
        const auto x = (unsigned long long)(UINT_PTR)GetPropW(h, L"__wine_x11_whole_window");
        std::printf("hwnd=%llx owner=%llx x=%llx visible=%d iconic=%d style=%08lx exstyle=%08lx "
                    "rect=%ld,%ld,%ldx%ld title=%s\n",
                    (unsigned long long)(UINT_PTR)h,
                    (unsigned long long)(UINT_PTR)GetWindow(h, GW_OWNER), x,
                    IsWindowVisible(h) ? 1 : 0, IsIconic(h) ? 1 : 0, (unsigned long)style,
                    (unsigned long)GetWindowLongPtrW(h, GWL_EXSTYLE), r.left, r.top,
                    r.right - r.left, r.bottom - r.top, Utf8(title).c_str());
    }
}

int EndSession() {
    int refused = 0;
    const std::vector<HWND> windows = PlaqoWindows();
    for (HWND h : windows) {
        DWORD_PTR answer = 1;
        if (SendMessageTimeoutW(h, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000,
                                &answer) &&
            answer == 0)
            ++refused;
    }
    std::printf("refused=%d\n", refused);
    for (HWND h : windows)
        SendMessageTimeoutW(h, WM_ENDSESSION, refused == 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 5000,
                            nullptr);
    return 0;
}

int Run(int show, const char* exe) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi{};
    std::string commandLine = std::string("\"") + exe + "\"";
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return 127;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(status);
}

} // namespace

int main(int argc, char** argv) {
    const std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "list")
        List();
    else if (cmd == "endsession")
        return EndSession();
    else if (cmd == "run" && argc > 3)
        return Run(std::atoi(argv[2]), argv[3]);
    else {
        std::fprintf(stderr, "usage: winprobe list | endsession | run SHOW EXE\n");
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
