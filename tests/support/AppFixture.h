#pragma once

// The real program's windows in a test: a TApplication, Form1 and Form2 created as at
// start-up, a temporary directory as the current directory and as XDG_CONFIG_HOME.

#include "ModalDriver.h"
#include "QtEdge.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace fixture {

inline QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

// Sets up the environment before the application object exists.
inline void PrepareEnvironment() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QDir::setCurrent(WorkDir().path());
    QDir().mkpath(WorkDir().filePath(u"config"_qs));
    qputenv("XDG_CONFIG_HOME", WorkDir().filePath(u"config"_qs).toLocal8Bit());
}

inline void WriteList(const QByteArray& bytes) {
    QFile f(WorkDir().filePath(u"plaqo.lst"_qs));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline void CreateForms() {
    Application->SetTitle("名乗板 Ver1.0"_sj);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
}

// Answers the next modal box from inside its own loop: hands it to inspect, then
// confirms it. Returns a flag that tells whether a box came at all.
inline std::shared_ptr<bool> AnswerNextBox(std::function<void(QWidget*)> inspect) {
    return driver::WhenModal([inspect](QDialog* dlg) {
        if (inspect) inspect(dlg);
        if (auto* box = qobject_cast<QMessageBox*>(dlg)) box->done(QMessageBox::Ok);
    });
}

inline AnsiString BoxText(QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    AnsiString bytes;
    if (box) FromQString(box->text(), bytes);
    return bytes;
}

inline AnsiString BoxCaption(QWidget* w) {
    AnsiString bytes;
    FromQString(w->windowTitle(), bytes);
    return bytes;
}

} // namespace fixture
