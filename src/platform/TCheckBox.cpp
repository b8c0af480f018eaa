/*
 * A two-state check box, reachable by Tab and click alike.
 */
#include "TCheckBox.h"

#include "QtEdge.h"

TCheckBox::TCheckBox(QWidget* parent, const AnsiString& caption)
    : QCheckBox(ToQString(caption), parent), TControl(this) {
    setTristate(false);
    setFocusPolicy(Qt::StrongFocus);
}
