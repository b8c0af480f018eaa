#include "WhenOnScreen.h"

#include "TForm.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

// The native window exists only once the form is shown; its first exposure comes after
// the window system has placed it.
class OnScreenWatch : public QObject {
public:
    OnScreenWatch(TForm& form, std::function<void()> done)
        : QObject(&form), form_(form), done_(std::move(done)) {
        form.installEventFilter(this);
        WatchWindow();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &form_ && e->type() == QEvent::Show)
            WatchWindow();
        else if (watched == window_ && e->type() == QEvent::Expose && window_->isExposed())
            Finish();
        return false;
    }

private:
    void WatchWindow() {
        QWindow* w = form_.windowHandle();
        if (!w || w == window_) return;
        window_ = w;
        w->installEventFilter(this);
        if (w->isVisible() && w->isExposed()) Finish();
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        form_.removeEventFilter(this);
        if (window_) window_->removeEventFilter(this);
        // After the drawing, and after what the window system reported along with it.
        QTimer::singleShot(0, &form_, done_);
        deleteLater();
    }

    TForm& form_;
    std::function<void()> done_;
    QWindow* window_ = nullptr;
    bool finished_ = false;
};

} // namespace

void WhenOnScreen(TForm& form, std::function<void()> done) {
    new OnScreenWatch(form, std::move(done));
}
