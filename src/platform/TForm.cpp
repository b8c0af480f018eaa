#include "TForm.h"

#include "QtEdge.h"
#include "WindowSystem.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cstdlib>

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

namespace {

// What the window system can take: positions within the coordinate range of X11, the
// narrowest one, and sizes up to the whole desktop with a frame around it, as Windows
// limits a window's size. Clamped there, no edge of the outer rectangle overflows; the
// window system then applies what it can and reports what the window really has.
constexpr int kMaxCoordinate = 32767;

int ClampPosition(int v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

int ClampExtent(int v, bool horizontal, const QMargins& frame) {
    int most = kMaxCoordinate;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QSize desktop = s->virtualSize();
        most = horizontal ? desktop.width() + frame.left() + frame.right()
                          : desktop.height() + frame.top() + frame.bottom();
    }
    return std::clamp(v, 0, std::max(0, most));
}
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

namespace {

// The smallest window the window system shows: Windows' minimum tracking size for a window
// with a caption bar, and never less than the frame around one pixel. A stored size below
// it (none, negative, smaller than the frame) would leave a window that is never mapped.
QSize MinimumOuterSize(const QMargins& frame) {
    return {std::max(112, frame.left() + frame.right() + 1),
            std::max(27, frame.top() + frame.bottom() + 1)};
}

// The frame the layouts' outer sizes were drawn for: a sizeable window with a caption bar at
// 96 pixels per inch.
constexpr QMargins kLayoutFrame(4, 23, 4, 4);

} // namespace

QSize TForm::ClientFor(QSize outer, const QMargins& frame) const {
    QSize client = outer.shrunkBy(frame).expandedTo(QSize(1, 1));
    // A frame larger than the layout's would cut off the bottom of the layout.
    if (layoutClient_.isValid()) client = client.expandedTo(layoutClient_);
    return client;
}

void TForm::ApplyBounds() {
    const QMargins m = FrameMargins();
    bounds_.setSize(bounds_.size().expandedTo(MinimumOuterSize(m)));
    const QSize client = ClientFor(bounds_.size(), m);
    bounds_.setSize(bounds_.size().expandedTo(client.grownBy(m)));
    // The resize reports new bounds at once: take the target first.
    const QRect target = bounds_;
    resize(client);
    if (positionSet_) MoveOuter(target.topLeft());
    bounds_.moveTopLeft(positionSet_ ? target.topLeft() : bounds_.topLeft());
}

void TForm::SetLayoutSize(int width, int height) {
    bounds_.setSize(QSize(width, height));
    layoutClient_ = bounds_.size().shrunkBy(kLayoutFrame);
    ApplyBounds();
}

void TForm::SetBounds(int left, int top, int width, int height) {
    layoutClient_ = QSize();
    bounds_ =
        QRect(ClampPosition(left), ClampPosition(top), ClampExtent(width, true, FrameMargins()),
              ClampExtent(height, false, FrameMargins()));
    positionSet_ = true;
    ApplyBounds();
}

void TForm::SetLeft(int v) {
    bounds_.moveLeft(ClampPosition(v));
    positionSet_ = true;
    MoveOuter(bounds_.topLeft());
}

void TForm::SetTop(int v) {
    bounds_.moveTop(ClampPosition(v));
    positionSet_ = true;
    MoveOuter(bounds_.topLeft());
}

void TForm::SetWidth(int v) {
    layoutClient_ = QSize();
    bounds_.setWidth(ClampExtent(v, true, FrameMargins()));
    ApplyBounds();
}

void TForm::SetHeight(int v) {
    layoutClient_ = QSize();
    bounds_.setHeight(ClampExtent(v, false, FrameMargins()));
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
    if (s == wsMaximized && !isVisible() && normalClient_.isValid()) {
        // Mapped again as it was before it was maximised, so that restoring it brings it
        // back to its normal place and size, not to the maximised ones.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        setGeometry(normalClient_);
    }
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
        if (!frameKnown_ && WindowSystem::Current().FrameKnownBeforeShowing()) {
            // Where the window draws its own frame, the frame is known as soon as the native
            // window exists: the client is sized for the outer bounds before it is shown.
            winId();
            ApplyBounds();
        }
        if (positionSet_) KeepOnScreen();
        ShowInState(pendingState_);
        // A window without a position of its own is placed while it is shown, and Qt
        // reports that place without a move event.
        TrackBounds();
    }
    raise();
    activateWindow();
}

void TForm::KeepOnScreen() {
    // A window wholly outside every screen's free area (a monitor since removed, a smaller
    // resolution) would never be seen: it goes onto the nearest screen, as little moved as
    // it can be. One that is partly on a screen stays exactly where it is.
    const QRect r = bounds_;
    const QScreen* nearest = nullptr;
    qint64 best = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect a = s->availableGeometry();
        if (a.intersects(r)) return;
        const qint64 dx = std::max({0, a.left() - r.right(), r.left() - a.right()});
        const qint64 dy = std::max({0, a.top() - r.bottom(), r.top() - a.bottom()});
        if (!nearest || dx * dx + dy * dy < best) {
            nearest = s;
            best = dx * dx + dy * dy;
        }
    }
    if (!nearest) return;
    const QRect a = nearest->availableGeometry();
    const int left = std::clamp(r.left(), a.left(), std::max(a.left(), a.right() + 1 - r.width()));
    const int top = std::clamp(r.top(), a.top(), std::max(a.top(), a.bottom() + 1 - r.height()));
    SetLeft(left);
    SetTop(top);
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
        const QMargins real = FrameMargins();
        frameKnown_ = true;
        // Keep the outer size that was asked for, now that the real frame is known.
        const QSize client = ClientFor(bounds_.size(), real);
        // On a scaled display also the place, which the window manager took for the
        // frame's in device pixels: in a place Qt can hold, it stays where it was asked.
        if (positionSet_ && WindowSystem::Scale(this) > 1.0) MoveOuter(bounds_.topLeft());
        if (client != size()) {
            WindowSystem::Current().ResizeFramed(this, client);
            return;
        }
    }
    // A tiled window keeps the bounds the user last gave it.
    if (WindowSystem::Current().Tiled(this)) return;
    const QPoint placeSet = bounds_.topLeft();
    const QRect now = WindowSystem::Current().OuterBounds(this);
    if (windowState() == Qt::WindowNoState && WindowSystem::Scale(this) > 1.0) {
        // On a scaled display Qt holds the client area in whole units and the window system
        // places it in device pixels; a unit either way is their rounding, not a move or a
        // size the user chose, and the bounds asked for stay (a record read and written
        // back unchanged stays the same).
        const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
        bounds_ = QRect(near(now.x(), bounds_.x()) ? bounds_.x() : now.x(),
                        near(now.y(), bounds_.y()) ? bounds_.y() : now.y(),
                        near(now.width(), bounds_.width()) ? bounds_.width() : now.width(),
                        near(now.height(), bounds_.height()) ? bounds_.height() : now.height());
    } else {
        bounds_ = now;
    }
    if (!WindowSystem::Current().ReportsPosition()) bounds_.moveTopLeft(placeSet);
    if (windowState() == Qt::WindowNoState) normalClient_ = geometry();
}

void TForm::MoveOuter(QPoint topLeft) { WindowSystem::Current().MoveOuter(this, topLeft); }

void TForm::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    TrackBounds();
    NoteClientPlace();
}

void TForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    AlignControls(this, rect());
    TrackBounds();
    NoteClientPlace();
}

void TForm::NoteClientPlace() {
    if (!isVisible() || isMinimized() || windowState() != Qt::WindowNoState ||
        !WindowSystem::Current().FrameReported(this))
        return;
    clientPlace_ = WindowSystem::Current().ClientTopLeft(this);
    clientPlaceKnown_ = true;
}

QPoint TForm::ClientPlace() const {
    return clientPlaceKnown_ ? clientPlace_ : WindowSystem::Current().ClientTopLeft(this);
}

void TForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!screenWatched_ && windowHandle()) {
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { ScreenChanged(); });
        screenWatched_ = true;
        laidOutScale_ = WindowSystem::Scale(this);
    }
    TrackBounds();
}

void TForm::ScreenChanged() {
    // Moved onto a monitor of another scale: the same size in the window's own units, so the
    // layout looks as it did, drawn at that monitor's scale. (Qt would keep the device size.)
    // A window mapped again (restored from the taskbar) is given its screen anew, at the
    // same scale: nothing to lay out, and its frame may not be known yet.
    const qreal scale = WindowSystem::Scale(this);
    if (qFuzzyCompare(scale, laidOutScale_)) return;
    laidOutScale_ = scale;
    if (!isVisible() || windowState() != Qt::WindowNoState) return;
    const QSize client = ClientFor(bounds_.size(), FrameMargins());
    if (client != size()) resize(client);
}

void TForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) TrackBounds();
}

// The controls inherit the window's font: one installed family, so that a control made
// before the first paint (an edit field lays out its text at once) does not have the
// fallback fonts of every family in the list sorted.
void TForm::SetFont(const TFont& font) { setFont(ToDrawingQFont(font)); }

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
