#include "AppWindow.h"

#include "QtEdge.h"
#include "TForm.h"
#include "WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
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

AppWindow::AppWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowIcon(ProgramIcon());
    QApplication::setWindowIcon(ProgramIcon());
    // X11 has no window without size: one pixel at the centre, drawn as nothing.
    resize(1, 1);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center());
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
    showMinimized();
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
    case QEvent::WindowStateChange:
        if (form->isMinimized() && !minimized_ && WindowSystem::Current().HasEntryWindow()) {
            // Minimising one window minimises the application as a whole.
            form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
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
        // The entry itself takes no input: the focus goes on to the program's window.
        for (const auto& f : forms_)
            if (f && f->isVisible()) {
                WindowSystem::Current().PassActivation(f);
                break;
            }
        return;
    }
    if (e->type() != QEvent::WindowStateChange) return;
    if (isMinimized() && !minimized_)
        Minimize();
    else if (!isMinimized() && minimized_)
        Restore();
}

void AppWindow::Minimize() {
    minimized_ = true;
    hiddenByMinimize_.clear();
    for (const auto& f : forms_)
        if (f && f->isVisible()) {
            hiddenByMinimize_.append(f);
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
    for (const auto& f : hiddenByMinimize_)
        if (f) {
            if (f->WindowState() == wsNormal) WindowSystem::Current().KeepPosition(f);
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
