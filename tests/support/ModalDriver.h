#pragma once

// Stands in for the user at modal boxes and dialogs in widget tests. A box runs its own
// loop, so a timer finds it there as the active modal widget.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace driver {

// Runs action on the next modal dialog other than skip as soon as it is up. A dialog the
// action leaves open is cancelled, so that a failed check cannot hang the test. Returns a
// flag that tells whether a dialog came at all.
inline std::shared_ptr<bool> WhenModal(std::function<void(QDialog*)> action,
                                       QWidget* skip = nullptr) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, skip, seen] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg == skip || !dlg->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        *seen = true;
        QPointer<QDialog> guard(dlg);
        if (action) action(dlg);
        if (guard && guard->isVisible()) guard->reject();
    });
    timer->start();
    return seen;
}

// Presses the button whose text, without its mnemonic mark, is text; false if none is.
inline bool ClickButton(QWidget* dialog, const QString& text) {
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if (QString(b->text()).remove(u'&') == text) {
            b->click();
            return true;
        }
    }
    return false;
}

// A standard button of a dialog's button box.
inline QPushButton* StandardButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    return dialog->findChild<QDialogButtonBox*>()->button(which);
}

// Answers every message box that comes up while it lives, each one once: answer sees it
// first and may press a button; a box it leaves open is confirmed with OK.
class BoxWatch {
public:
    explicit BoxWatch(std::function<void(QMessageBox*)> answer = {}) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_) return;
            last_ = box;
            if (answer) answer(box);
            if (last_ && last_->isVisible()) last_->done(QMessageBox::Ok);
        });
        timer_.start(5);
    }

private:
    QTimer timer_;
    QPointer<QMessageBox> last_;
};

} // namespace driver
