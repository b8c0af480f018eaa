#pragma once

// Stands in for the user at modal boxes and dialogs in widget tests. A box runs its own
// loop, so a timer finds it there as the active modal widget.

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace driver {

// Runs action on the next modal dialog other than skip as soon as it is up. A dialog the
// action leaves open is cancelled, so that a failed check cannot hang the test. Returns a
// flag that tells whether a dialog came at all. The watch ends with the test function that
// set it, or after a minute without a dialog: its action may refer to that function's
// locals, so it must never run on a later test's dialog.
inline std::shared_ptr<bool> WhenModal(std::function<void(QDialog*)> action,
                                       QWidget* skip = nullptr) {
    auto seen = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QByteArray owner = QTest::currentTestFunction();
    auto deadline = std::make_shared<QDeadlineTimer>(60000);
    QObject::connect(timer, &QTimer::timeout, [timer, action, skip, seen, owner, deadline] {
        const bool sameTest = owner == QTest::currentTestFunction();
        if (!sameTest || deadline->hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (sameTest) QTest::qFail("no modal dialog came within a minute", __FILE__, __LINE__);
            return;
        }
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
