#include "MadeAfterFirstPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

std::vector<MadeAfterFirstPaint*>& Waiting() {
    static std::vector<MadeAfterFirstPaint*> waiting;
    return waiting;
}

void MakeAllWaiting() {
    // Making a control takes it off the list.
    const std::vector<MadeAfterFirstPaint*> now = Waiting();
    for (MadeAfterFirstPaint* c : now) c->MakeNow();
}

// The window is drawn while its first exposure is handled; what is queued after that runs
// once the drawing is on the screen.
class FirstExposure : public QObject {
public:
    explicit FirstExposure(QWindow* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &MakeAllWaiting);
            deleteLater();
        }
        return false;
    }
};

} // namespace

MadeAfterFirstPaint::MadeAfterFirstPaint() { Waiting().push_back(this); }

MadeAfterFirstPaint::~MadeAfterFirstPaint() {
    auto& w = Waiting();
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
}

void MadeAfterFirstPaint::MakeNow() {
    if (made_) return;
    made_ = true;
    auto& w = Waiting();
    w.erase(std::remove(w.begin(), w.end(), this), w.end());
    Make();
}

void MadeAfterFirstPaint::AfterFirstPaintOf(QWidget* window) {
    QWindow* handle = window->windowHandle();
    if (handle && handle->isVisible() && !handle->isExposed())
        new FirstExposure(handle);
    else
        QTimer::singleShot(0, qApp, &MakeAllWaiting);
}
