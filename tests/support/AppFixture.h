#pragma once

// The real program's windows in a test: a TApplication, Form1 and Form2 created as at
// start-up, a temporary directory as the current directory and as XDG_CONFIG_HOME. On
// Windows the store is the registry key of the user running the test, so the tests run
// in a Wine prefix of their own (tools/wine-tests.sh), which starts each with no store.

#include "ModalDriver.h"
#include "QtEdge.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "UserKeys.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#ifdef _WIN32
#include <windows.h>
#endif

namespace fixture {

inline QTemporaryDir& WorkDir() {
    static QTemporaryDir dir;
    return dir;
}

// Sets up the environment before the application object exists. Elsewhere the widgets
// are drawn offscreen; Qt for Windows has no such platform, so there they are real windows.
inline void PrepareEnvironment() {
#ifndef _WIN32
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QDir::setCurrent(WorkDir().path());
    QDir().mkpath(WorkDir().filePath(u"config"_qs));
    qputenv("XDG_CONFIG_HOME", WorkDir().filePath(u"config"_qs).toLocal8Bit());
}

#ifdef _WIN32
constexpr const char* kStoreParent = "Software\\Quillmoor";
#endif

// Whether the user running the test has a store of the program's already, which a test
// leaves alone (elsewhere the store lies in the test's own folder).
inline bool UsersStoreExists() {
#ifdef _WIN32
    return userkeys::Exists(kStoreParent);
#else
    return false;
#endif
}

// Makes the program's store impossible to create, even for an administrator; false if it
// cannot, or if that would touch a store the user already has.
inline bool BlockStore() {
#ifdef _WIN32
    // A volatile parent cannot hold the persistent key the program creates.
    return !UsersStoreExists() && userkeys::MakeVolatile(kStoreParent);
#else
    // The store's directory would lie under a file.
    QFile blocker(WorkDir().filePath(u"not-a-dir"_qs));
    if (!blocker.open(QIODevice::WriteOnly)) return false;
    blocker.close();
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());
    return true;
#endif
}

inline void UnblockStore() {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, kStoreParent);
    RegDeleteKeyA(HKEY_CURRENT_USER, kStoreParent);
#else
    qputenv("XDG_CONFIG_HOME", WorkDir().filePath(u"config"_qs).toLocal8Bit());
#endif
}

// The store blocked while it lives.
class StoreBlock {
public:
    StoreBlock() : blocked_(BlockStore()) {}
    ~StoreBlock() {
        if (blocked_) UnblockStore();
    }
    StoreBlock(const StoreBlock&) = delete;
    StoreBlock& operator=(const StoreBlock&) = delete;
    explicit operator bool() const { return blocked_; }

private:
    bool blocked_;
};

// Whether the program has saved into its store.
inline bool StoreSaved() {
#ifdef _WIN32
    return userkeys::Exists("Software\\Quillmoor\\Plaqo");
#else
    return QFile::exists(WorkDir().filePath(u"config/plaqo/registry.db"_qs));
#endif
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
