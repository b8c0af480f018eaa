#include "AppWindow.h"

#include "QtEdge.h"
#include "TForm.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <cstdint>

namespace {

// The icon's picture as ready pixels: nothing to decode at start.
alignas(4) const std::uint32_t kIconPixels[32 * 32] = {
#include "plaqo-icon.inc"
};

} // namespace

QIcon AppWindow::ProgramIcon() {
    static const QPixmap picture = QPixmap::fromImage(QImage(
        reinterpret_cast<const uchar*>(kIconPixels), 32, 32, QImage::Format_ARGB32_Premultiplied));
    return QIcon(picture);
}

AppWindow::AppWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowIcon(ProgramIcon());
    QApplication::setWindowIcon(ProgramIcon());
    // X11 has no window without size: one pixel at the centre, drawn as nothing.
    resize(1, 1);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center());
    WindowSystem::Current().WatchMinimizeRequests(this, [this](QWidget* window) {
        auto* form = qobject_cast<TForm*>(window);
        if (form && form->IsMainWindow() && forms_.contains(form) &&
            WindowSystem::Current().HasEntryWindow())
            Minimize();
    });
}

void AppWindow::SetTitle(const AnsiString& title) { setWindowTitle(ToQString(title)); }

void AppWindow::Own(TForm* form) {
    forms_.append(form);
    form->setWindowIcon(ProgramIcon());
    form->installEventFilter(this);
}

void AppWindow::StartMinimized(TForm* mainForm) {
    if (!WindowSystem::Current().HasEntryWindow()) {
        mainForm->SetWindowState(wsMinimized);
        mainForm->Show();
        return;
    }
    showOnRestore_ = mainForm;
    minimized_ = true;
    WindowSystem::Current().MakeInvisible(this);
    // Qt for Windows shows a window that is shown without activation in normal state
    // (the flag is copied onto the native window when it is made); shown minimised, it is
    // not activated anyway.
    if (QWindow* w = windowHandle()) w->setProperty("_q_showWithoutActivating", false);
    showMinimized();
    if (QWindow* w = windowHandle()) w->setProperty("_q_showWithoutActivating", true);
}

void AppWindow::ShowEntry() {
    if (isVisible() || !WindowSystem::Current().HasEntryWindow()) return;
    WindowSystem::Current().MakeInvisible(this);
    show();
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
    auto* form = qobject_cast<TForm*>(watched);
    if (!form) return false;
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        if (event->type() == QEvent::Show) WindowSystem::Current().SkipTaskbar(form);
        QTimer::singleShot(0, this, [this] { Sync(); });
        break;
    case QEvent::Hide:
        QTimer::singleShot(0, this, [this] { Sync(); });
        break;
    case QEvent::WindowActivate:
        lastActive_ = form;
        break;
    case QEvent::WindowStateChange:
        if (form->isMinimized() && !minimized_ && form->IsMainWindow() &&
            WindowSystem::Current().HasEntryWindow()) {
            // Minimising the main window minimises the application as a whole; any other
            // window is minimised on its own. The window stays minimised until it is hidden:
            // restoring it first would have the window manager map it again, possibly after
            // the hiding.
            QTimer::singleShot(0, this, [this] { Minimize(); });
        }
        break;
    default:
        break;
    }
    return false;
}

void AppWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !minimized_) {
        // The entry itself takes no input: the program's windows come to the front, and
        // the one that was active last takes the focus.
        TForm* target = lastActive_ && lastActive_->isVisible() ? lastActive_.data() : nullptr;
        for (const auto& f : forms_)
            if (f && f->isVisible()) {
                if (!target) target = f;
                if (f != target) f->raise();
            }
        if (target) {
            target->raise();
            WindowSystem::Current().PassActivation(target);
        }
        return;
    }
    if (e->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !minimized_)
        Minimize();
    else if (!isMinimized() && minimized_)
        Restore();
}

void AppWindow::closeEvent(QCloseEvent* e) {
    // The entry stays unless the main window's close goes through; a failed save keeps
    // everything as it was.
    e->ignore();
    for (const auto& f : forms_)
        if (f && f->IsMainWindow()) {
            f->Close();
            break;
        }
}

void AppWindow::Minimize() {
    // The window manager's minimising and the request it was asked for can both arrive.
    if (minimized_) return;
    minimized_ = true;
    hiddenByMinimize_.clear();
    for (const auto& f : forms_)
        if (f && f->isVisible()) {
            hiddenByMinimize_.append({f, f->ClientPlace()});
            f->hide();
        }
    ShowEntry();
    if (!isMinimized()) showMinimized();
}

void AppWindow::Restore() {
    minimized_ = false;
    if (showOnRestore_) {
        TForm* f = showOnRestore_;
        showOnRestore_ = nullptr;
        f->Show();
    }
    for (const auto& [f, clientTopLeft] : hiddenByMinimize_)
        if (f) {
            // Minimised by the window manager as well as hidden: shown in its normal state.
            f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
            if (f->WindowState() == wsNormal)
                WindowSystem::Current().KeepPosition(f, clientTopLeft);
            f->show();
            f->raise();
        }
    hiddenByMinimize_.clear();
    Sync();
}

void AppWindow::Sync() {
    if (minimized_) return;
    bool any = false;
    for (const auto& f : forms_)
        if (f && f->isVisible()) any = true;
    if (any)
        ShowEntry();
    else if (!any && isVisible()) {
        hide();
    }
}
