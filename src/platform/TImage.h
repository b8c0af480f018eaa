#pragma once

#include "TControl.h"

#include <QLabel>

// A picture drawn at its natural size from the top-left corner, clipped to the control.
class TImage : public QLabel, public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    // The program's icon, at the size of an icon.
    void LoadProgramIcon();
};
