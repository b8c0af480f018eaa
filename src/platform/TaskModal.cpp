#include "TaskModal.h"

#include "WindowSystem.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

TaskModalScope::TaskModalScope() : active_(QApplication::activeWindow()) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && w->isVisible() && w->isEnabled() && w->windowType() != Qt::ToolTip &&
            w->windowType() != Qt::Popup) {
            focused_.append(w->focusWidget());
            w->setEnabled(false);
            disabled_.append(w);
        }
    }
}

TaskModalScope::~TaskModalScope() {
    for (qsizetype i = 0; i < disabled_.size(); ++i) {
        if (!disabled_[i]) continue;
        disabled_[i]->setEnabled(true);
        if (QWidget* f = focused_[i]; f && f->isEnabled() && f->window() == disabled_[i])
            f->setFocus();
    }
    if (active_ && active_->isVisible()) {
        active_->raise();
        active_->activateWindow();
    }
}

namespace {

QMargins FrameOf(const QWidget& w) {
    return w.isVisible() && w.windowHandle() ? w.windowHandle()->frameMargins() : QMargins();
}

QPoint StandardPlace(const QWidget& dialog, const QMargins& frame) {
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    const QSize d = dialog.size().grownBy(frame);
    // C++ division truncates toward zero, as the placement wants.
    return {(s.width() - d.width()) / 2, (s.height() - d.height()) / 3};
}

// The dialog's own frame is known for certain only once the window manager has framed it,
// some time after it appears, and the frame it reports first may not be the last. While the
// dialog is shown it is placed again whenever its frame is reported anew, and until it first
// stands where it should, also at each exposure or move, a few times at most, so that a
// user's own move later is not undone. Its place is read from its native window, which
// learns of a new frame before the widget does.
class PlaceWhenFramed : public QObject {
public:
    explicit PlaceWhenFramed(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
        dialog->windowHandle()->installEventFilter(this);
        WindowSystem::Current().WatchFrame(dialog, this, [this] { Place(true); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide)
            deleteLater();
        else if (event->type() == QEvent::Expose || event->type() == QEvent::Move)
            Place(false);
        return false;
    }

private:
    void Place(bool frameChanged) {
        QWindow* window = dialog_->windowHandle();
        if (!window || !dialog_->isVisible()) return;
        const QMargins frame = window->frameMargins();
        if (frame.isNull()) return;
        const QPoint place = StandardPlace(*dialog_, frame);
        if (window->framePosition() == place) {
            settled_ = true;
        } else if (frameChanged || (!settled_ && ++tries_ <= kMaxTries)) {
            window->setFramePosition(place);
        } else {
            settled_ = true;
        }
    }

    static constexpr int kMaxTries = 8;
    QWidget* dialog_;
    bool settled_ = false;
    int tries_ = 0;
};

class PlaceOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !event->spontaneous())
            PlaceStandardDialog(*static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void PlaceStandardDialogOnShow(QWidget& dialog) {
    dialog.installEventFilter(new PlaceOnShow(&dialog));
}

void PlaceStandardDialog(QWidget& dialog) {
    if (!QGuiApplication::primaryScreen()) return;
    if (const QMargins own = FrameOf(dialog); !own.isNull()) {
        dialog.move(StandardPlace(dialog, own));
    } else {
        // Not framed yet: the window manager frames it as it frames the program's other
        // windows, and until then Qt takes the position as that of the client area.
        QMargins assumed;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &dialog && !(assumed = FrameOf(*w)).isNull()) break;
        dialog.move(StandardPlace(dialog, assumed) + QPoint(assumed.left(), assumed.top()));
    }
    dialog.winId();
    WindowSystem::Current().BelongToEntry(&dialog);
    new PlaceWhenFramed(&dialog);
}
