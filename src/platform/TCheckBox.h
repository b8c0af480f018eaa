#pragma once

#include "AnsiString.h"
#include "TControl.h"

#include <QCheckBox>

// A two-state check box, its box left of its caption.
class TCheckBox : public QCheckBox, public TControl {
    Q_OBJECT
public:
    TCheckBox(QWidget* parent, const AnsiString& caption);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on) {
        if (on != isChecked()) setChecked(on);
    }
};
