#include "TaskModal.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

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
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize s = screen->geometry().size();
    const QSize d = dialog.frameGeometry().size();
    // C++ division truncates toward zero, as the placement wants.
    dialog.move((s.width() - d.width()) / 2, (s.height() - d.height()) / 3);
}
