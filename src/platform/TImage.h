#pragma once

#include "Handler.h"

#include <QLabel>

// A picture drawn at its natural size from the top-left corner, clipped to the control.
class TImage : public QLabel, public TObject {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent);
    void SetPicture(const QPixmap& picture);
};
