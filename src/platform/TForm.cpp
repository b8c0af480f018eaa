#include "TForm.h"

#include "QtEdge.h"
#include "WindowSystem.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* form) : QAccessibleWidget(form), form_(form) {}
    QAccessible::Role role() const override {
        return form_->IsMainWindow() ? QAccessible::Window : QAccessible::Dialog;
    }

private:
    TForm* form_;
};

} // namespace

TForm::TForm() : QWidget(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
}

void TForm::SetCaption(const AnsiString& caption) {
    caption_ = UpToNul(caption);
    setWindowTitle(ToQString(caption_));
}

QMargins TForm::FrameMargins() const { return WindowSystem::Current().Frame(this); }

void TForm::ApplyBounds() {
    // The resize reports new bounds at once: take the target first.
    const QRect target = bounds_;
    const QMargins m = FrameMargins();
    QSize client(target.width() - m.left() - m.right(), target.height() - m.top() - m.bottom());
    resize(client.expandedTo(QSize(0, 0)));
    if (positionSet_) move(target.topLeft());
    bounds_.moveTopLeft(positionSet_ ? target.topLeft() : bounds_.topLeft());
}

void TForm::SetBounds(int left, int top, int width, int height) {
    bounds_ = QRect(left, top, width, height);
    positionSet_ = true;
    ApplyBounds();
}

void TForm::SetLeft(int v) {
    bounds_.moveLeft(v);
    positionSet_ = true;
    move(bounds_.topLeft());
}

void TForm::SetTop(int v) {
    bounds_.moveTop(v);
    positionSet_ = true;
    move(bounds_.topLeft());
}

void TForm::SetWidth(int v) {
    bounds_.setWidth(v);
    ApplyBounds();
}

void TForm::SetHeight(int v) {
    bounds_.setHeight(v);
    ApplyBounds();
}

TWindowState TForm::WindowState() const {
    if (!isVisible()) return pendingState_;
    if (isMinimized()) return wsMinimized;
    if (isMaximized()) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    pendingState_ = s;
    if (isVisible()) ShowInState(s);
}

void TForm::ShowInState(TWindowState s) {
    if (s == wsMaximized)
        showMaximized();
    else if (s == wsMinimized)
        showMinimized();
    else
        showNormal();
}

void TForm::Show() {
    if (!isVisible()) {
        // A failure in the show handler is reported and the window is shown all the same.
        if (OnShow) CallHandler([this] { OnShow(this); });
        if (Position == poScreenCenter) {
            // Centred once, on the primary screen; later showings keep the last place.
            if (QScreen* s = QGuiApplication::primaryScreen()) {
                const QSize sz = s->geometry().size();
                SetLeft(std::max(0, (sz.width() - Width()) / 2));
                SetTop(std::max(0, (sz.height() - Height()) / 2));
            }
            Position = poDesigned;
        }
        ShowInState(pendingState_);
        // A window without a position of its own is placed while it is shown, and Qt
        // reports that place without a move event.
        TrackBounds();
    }
    raise();
    activateWindow();
}

bool TForm::RunCloseQuery(bool reportFailure) {
    bool canClose = true;
    bool failed = true;
    auto query = [&] {
        if (OnCloseQuery) OnCloseQuery(this, canClose);
        failed = false;
    };
    if (reportFailure) {
        CallHandler(query);
    } else {
        try {
            query();
        } catch (const std::exception&) {
        }
    }
    return !failed && canClose;
}

void TForm::closeEvent(QCloseEvent* e) {
    // Refused first, so that a failing close query leaves the window as it is.
    e->ignore();
    if (!RunCloseQuery()) return;
    if (endProgram_) {
        // The windows stay on the screen until the message loop has ended.
        endProgram_();
    } else {
        pendingState_ = WindowState();
        e->accept();
    }
}

QAccessibleInterface* TForm::AccessibleFactory(const QString& className, QObject* object) {
    if (className == u"TForm"_qs) return new FormAccessible(static_cast<TForm*>(object));
    return nullptr;
}

bool TForm::QueryEnd(bool reportFailure) { return RunCloseQuery(reportFailure); }

void TForm::TrackBounds() {
    if (!isVisible() || isMinimized()) return;
    if (!frameKnown_ && windowState() == Qt::WindowNoState) {
        if (!WindowSystem::Current().FrameReported(this)) return;
        const QMargins real = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        frameKnown_ = true;
        // Keep the outer size that was asked for, now that the real frame is known.
        QSize client(bounds_.width() - real.left() - real.right(),
                     bounds_.height() - real.top() - real.bottom());
        client = client.expandedTo(QSize(0, 0));
        if (client != size()) {
            resize(client);
            return;
        }
    }
    bounds_ = frameGeometry();
}

void TForm::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    TrackBounds();
}

void TForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    AlignControls(this, rect());
    TrackBounds();
}

void TForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    TrackBounds();
}

void TForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) TrackBounds();
}

void TForm::SetFont(const TFont& font) { setFont(ToQFont(font)); }

void TForm::SetColor(TColor color) {
    if (color == clBtnFace) {
        setBackgroundRole(QPalette::Button);
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(color));
    setPalette(p);
    setBackgroundRole(QPalette::Window);
}

void TForm::ScaleBy(int m, int d) {
    for (QObject* o : children())
        if (auto* control = dynamic_cast<TControl*>(o)) control->ChangeScale(m, d);
}

void TForm::AlignControls(QWidget* container, QRect area) {
    QWidget* client = nullptr;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        auto* control = dynamic_cast<TControl*>(o);
        if (!w || !control || w->isWindow()) continue;
        if (control->Align() == alBottom) {
            if (w->isHidden()) continue;
            const int h = w->height();
            w->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
            area.setBottom(area.bottom() - h);
        } else if (control->Align() == alClient) {
            client = w;
        }
    }
    if (client && !client->isHidden() && area.width() > 0 && area.height() > 0)
        client->setGeometry(area);
}
