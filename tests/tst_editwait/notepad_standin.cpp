// Stands in for Notepad in the edit wait test, which puts it in its current directory as
// notepad.exe, where the program's "notepad.exe plaqo.lst" finds it before the system's.
// Logs what it was given (command line, current directory, whether the handle named in
// EDITWAIT_HANDLE reached it, the show request of its start-up information), logs its start, waits
// until the test releases it through the file go.PID, changes the list as the release says, logs
// its end. The release's first byte says what: '+' appends the rest to the list, '=' replaces the
// list with it,
// '-' removes the list; an empty release leaves the list alone.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    char buf[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

// The test may read the log at the same moment; a refused open is tried again.
bool Write(const std::string& path, const std::string& bytes, bool append) {
    for (int tries = 0; tries < 500; ++tries) {
        HANDLE f = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            const bool ok =
                WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                written == bytes.size();
            CloseHandle(f);
            return ok;
        }
        Sleep(10);
    }
    return false;
}

std::string Read(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    std::string bytes;
    char buf[512];
    DWORD n = 0;
    while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
    CloseHandle(f);
    return bytes;
}

// What the handle of that value is in this process: the file it refers to, "-" if there is
// none of that value here.
std::string HandleSeen(const std::string& value) {
    if (value.empty()) return "-";
    HANDLE h = reinterpret_cast<HANDLE>(std::strtoull(value.c_str(), nullptr, 10));
    DWORD flags = 0;
    if (!GetHandleInformation(h, &flags)) return "-";
    char path[MAX_PATH];
    const DWORD n = GetFinalPathNameByHandleA(h, path, sizeof path, 0);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string("?");
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string dir = Env("EDITWAIT_DIR");
    if (dir.empty() || __argc < 2) return 2;
    const std::string list = __argv[__argc - 1];
    const std::string pid = std::to_string(GetCurrentProcessId());
    char cwd[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    const std::string show =
        (si.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(si.wShowWindow) : std::string("none");
    Write(dir + "\\seen." + pid,
          std::string(GetCommandLineA()) + "\n" + std::string(cwd, n < sizeof cwd ? n : 0) + "\n" +
              HandleSeen(Env("EDITWAIT_HANDLE")) + "\nshow=" + show + "\n",
          false);
    Write(dir + "\\started", pid + "\n", true);
    const std::string go = dir + "\\go." + pid;
    while (GetFileAttributesA(go.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    const std::string release = Read(go);
    if (!release.empty()) {
        if (release[0] == '+') Write(list, release.substr(1), true);
        if (release[0] == '=') Write(list, release.substr(1), false);
        if (release[0] == '-') DeleteFileA(list.c_str());
    }
    Write(dir + "\\ended", pid + "\n", true);
    return 0;
}
