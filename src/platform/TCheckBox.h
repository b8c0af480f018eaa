#pragma once

#include "AnsiString.h"
#include "Handler.h"

#include <QCheckBox>

// A two-state check box, its box left of its caption.
class TCheckBox : public QCheckBox, public TObject {
    Q_OBJECT
public:
    TCheckBox(QWidget* parent, const AnsiString& caption);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on) {
        if (on != isChecked()) setChecked(on);
    }
};
