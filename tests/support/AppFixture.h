#pragma once

// The real program's windows in a test: a TApplication, Form1 and Form2 created as at
// start-up, a temporary directory as the current directory and as XDG_CONFIG_HOME.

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

// Answers the next modal box from inside its own loop: hands it to inspect, then closes it.
// Returns a flag that tells whether a box came at all.
inline std::shared_ptr<bool> AnswerNextBox(std::function<void(QWidget*)> inspect,
                                           int button = QMessageBox::Ok) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, inspect, button] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        if (inspect) inspect(w);
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->done(button);
        else
            w->close();
    });
    timer->start();
    return seen;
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
