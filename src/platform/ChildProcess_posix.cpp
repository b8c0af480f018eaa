#include "ChildProcess.h"

#include "TApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

struct ChildProcess::Impl {
    QProcess process;
};

ChildProcess::ChildProcess() : impl_(std::make_unique<Impl>()) {}
ChildProcess::~ChildProcess() { Release(); }

bool ChildProcess::StartOwnerListEditor() {
    const QString name = u"plaqo-editor"_qs;
    QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (!QFileInfo(program).isExecutable()) program = QStandardPaths::findExecutable(name);
    if (program.isEmpty()) return false;
    impl_->process.setProcessChannelMode(QProcess::ForwardedChannels);
    impl_->process.setInputChannelMode(QProcess::ForwardedInputChannel);
    impl_->process.start(program, {u"plaqo.lst"_qs}, QIODevice::NotOpen);
    return impl_->process.waitForStarted(-1);
}

void ChildProcess::WaitFor() {
    QProcess& p = impl_->process;
    if (p.state() == QProcess::NotRunning) return;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    Application->EnterNestedLoop();
    if (p.state() != QProcess::NotRunning) loop.exec();
    Application->LeaveNestedLoop();
}

void ChildProcess::Release() {
    if (impl_->process.state() != QProcess::NotRunning) {
        // Released without waiting: the editor goes on by itself.
        impl_->process.disconnect();
    }
}
