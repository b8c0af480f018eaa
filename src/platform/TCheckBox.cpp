#include "TCheckBox.h"

#include "Graphics.h"

TCheckBox::TCheckBox(QWidget* parent, const AnsiString& caption)
    : QCheckBox(ToQString(caption), parent) {
    setTristate(false);
    setFocusPolicy(Qt::StrongFocus);
}
