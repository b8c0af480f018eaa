#include "ChildProcess.h"

#include "NestedLoop.h"

#include <QEventLoop>
#include <QWinEventNotifier>
#include <windows.h>

struct ChildProcess::Impl {
    PROCESS_INFORMATION pi{};
    bool started = false;
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}
ChildProcess::~ChildProcess() { Release(); }

bool ChildProcess::StartOwnerListEditor() {
    // The editor gets the program's own start-up information, with the show request of a
    // normal start: the user pressed "編集" to see the list, and an editor started minimised
    // (the program's own start was, from a shortcut) would show nothing at all.
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    char commandLine[] = "notepad.exe plaqo.lst";
    impl_->started = CreateProcessA(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr,
                                    nullptr, &si, &impl_->pi) != 0;
    return impl_->started;
}

void ChildProcess::WaitFor() {
    if (!impl_->started) return;
    if (WaitForSingleObject(impl_->pi.hProcess, 0) != WAIT_TIMEOUT) return;
    QEventLoop loop;
    QWinEventNotifier notifier(impl_->pi.hProcess);
    // An ended process stays signalled: without disabling, the notifier would fire again and
    // again while a later wait, nested inside this one, still runs.
    QObject::connect(&notifier, &QWinEventNotifier::activated, &loop, [&] {
        notifier.setEnabled(false);
        loop.quit();
    });
    NestedLoopScope nested;
    loop.exec();
}

void ChildProcess::Release() {
    if (!impl_->started) return;
    CloseHandle(impl_->pi.hProcess);
    CloseHandle(impl_->pi.hThread);
    impl_->started = false;
}
