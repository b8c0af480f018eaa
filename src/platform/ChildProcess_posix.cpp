#include "ChildProcess.h"

#include "FastCloseOnExec.h"
#include "NestedLoop.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Runs in the child between fork and exec. Every descriptor above the standard three is
// marked close-on-exec rather than closed: QProcess reports a failed exec through one of
// them, which is close-on-exec already. Descriptors the program inherited from its own
// starter go as well, as no handle is inherited on Windows either. Only async-signal-safe
// calls here.
void CloseOnExecAboveStandard() {
    if (MarkAboveStandardCloseOnExec()) return;
    rlimit limit{};
    int last = 1024;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        last = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    for (int fd = 3; fd < last; ++fd) {
        const int flags = fcntl(fd, F_GETFD);
        if (flags != -1 && !(flags & FD_CLOEXEC)) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

QString FindEditor() {
    const QString name = u"plaqo-editor"_qs;
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(name));
    if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

} // namespace

struct ChildProcess::Impl {
    QProcess* process = new QProcess;
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}
ChildProcess::~ChildProcess() {
    Release();
    delete impl_->process;
}

bool ChildProcess::StartOwnerListEditor() {
    const QString program = FindEditor();
    if (program.isEmpty()) return false;
    QProcess& p = *impl_->process;
    // The editor shares the program's terminal, if any, and nothing else.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.setInputChannelMode(QProcess::ForwardedInputChannel);
    p.setChildProcessModifier(CloseOnExecAboveStandard);
    // No working directory given: the editor starts in the program's current directory,
    // so "plaqo.lst" is the file the reload reads.
    p.start(program, {u"plaqo.lst"_qs});
    // Returns as soon as the exec has succeeded or failed; no event is processed here.
    return p.waitForStarted(-1);
}

void ChildProcess::WaitFor() {
    if (!impl_->process) return;
    QProcess& p = *impl_->process;
    QEventLoop loop;
    // Any end of the process ends the wait: a normal exit, a crash, or a failure that
    // leaves it no longer running.
    QObject::connect(&p, &QProcess::stateChanged, &loop, [&loop](QProcess::ProcessState s) {
        if (s == QProcess::NotRunning) loop.quit();
    });
    // No event is processed between the start and here, so an end cannot have been missed.
    if (p.state() == QProcess::NotRunning) return;
    NestedLoopScope nested;
    loop.exec();
}

void ChildProcess::Release() {
    QProcess* p = impl_->process;
    if (!p || p->state() == QProcess::NotRunning) return;
    // Released while the editor still runs: it must go on by itself, and destroying a
    // running QProcess would kill it. The object goes once the process has ended.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    impl_->process = nullptr;
}
