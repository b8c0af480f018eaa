#pragma once

#include "TForm.h"

#include <QWidget>

// The alignment of a control inside its parent, kept where the parent's layout finds it.
inline void SetAlign(QWidget* control, TAlign align) {
    control->setProperty("plaqoAlign", static_cast<int>(align));
}
