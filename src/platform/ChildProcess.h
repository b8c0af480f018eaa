#pragma once

#include <memory>

// Another program started to edit the owner list, and the wait for its end. The wait
// keeps both windows usable: it is a nested message loop that sleeps until the process
// ends or another event arrives.
class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // "notepad.exe plaqo.lst" on Windows; elsewhere "plaqo-editor plaqo.lst", found beside
    // the program, else on PATH. Started in the current directory, without a shell and
    // without inherited handles. False when it could not be started.
    bool StartOwnerListEditor();
    // Returns once the process has ended (or cannot be waited for).
    void WaitFor();
    // Releases the process.
    void Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
