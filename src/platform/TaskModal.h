#pragma once

#include "NestedLoop.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// Runs a box or standard dialog task-modal: while the scope lives every visible and
// enabled top-level window of the program is disabled, and at its end those that still
// exist are enabled again and the window active before is activated again.
class TaskModalScope {
public:
    TaskModalScope();
    ~TaskModalScope();
    TaskModalScope(const TaskModalScope&) = delete;
    TaskModalScope& operator=(const TaskModalScope&) = delete;

private:
    // A box or dialog runs a loop of its own: a quit request taken inside it waits for it.
    NestedLoopScope loop_;
    QPointer<QWidget> active_;
    QList<QPointer<QWidget>> disabled_;
    // Disabling a window takes the focus from its control; the window gets it back.
    QList<QPointer<QWidget>> focused_;
};

// Places a standard dialog by its outer frame centred across and one third of the free
// height down the primary screen, not clamped, without changing its size.
void PlaceStandardDialog(QWidget& dialog);
// The same, each time the dialog is shown: once it has its size, before the dialog centres
// itself by its own rule.
void PlaceStandardDialogOnShow(QWidget& dialog);
