#pragma once

#include "TForm.h"

#include <QMouseEvent>
#include <QWidget>

// The alignment of a control inside its parent, kept where the parent's layout finds it.
inline void SetAlign(QWidget* control, TAlign align) {
    control->setProperty("plaqoAlign", static_cast<int>(align));
}

// A click: the left button pressed on a control and released inside the same control.
class ClickTracker {
public:
    void Press(const QMouseEvent* e) { pressed_ = e->button() == Qt::LeftButton; }
    bool Release(const QMouseEvent* e, const QWidget* control) {
        const bool click = pressed_ && e->button() == Qt::LeftButton &&
                           control->rect().contains(e->position().toPoint());
        pressed_ = false;
        return click;
    }

private:
    bool pressed_ = false;
};
