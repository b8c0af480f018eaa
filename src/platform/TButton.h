#pragma once

#include "AnsiString.h"
#include "TControl.h"

#include <QPushButton>

// A push button; neither default nor cancel: Enter presses it only while it has the focus.
class TButton : public QPushButton, public TControl {
    Q_OBJECT
public:
    TButton(QWidget* parent, const AnsiString& caption);
    TNotifyEvent OnClick;
};
