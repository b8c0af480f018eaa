#pragma once

#include "AnsiString.h"
#include "Handler.h"

#include <QMouseEvent>
#include <QWidget>

// Where a control lies in its parent: where it was put, along the bottom edge at its
// height, or in the area the others leave.
enum TAlign { alNone, alBottom, alClient };

// What every control of the program has beside its widget: bounds in its parent, an
// alignment its parent's layout follows, a place in its window's tab order, a hint.
class TControl : public TObject {
public:
    explicit TControl(QWidget* self) : self_(self) {}

    void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    // The control's place, from 0, among the controls of its window that have one.
    void SetTabOrder(int order);
    void SetHint(const AnsiString& hint);
    // The name assistive technology gives a control that shows none of its own.
    void SetAccessibleName(const AnsiString& name);
    QWidget* Widget() const { return self_; }

    // Scales the bounds by m / d edge by edge, so that controls that meet keep meeting.
    virtual void ChangeScale(int m, int d);

private:
    QWidget* self_;
    TAlign align_ = alNone;
    int tabOrder_ = -1;
};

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
