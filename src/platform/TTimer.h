#pragma once

#include "Handler.h"

#include <QObject>
#include <QTimer>

// A timer that runs from its creation, one tick every interval milliseconds, until it is
// destroyed.
class TTimer : public QObject, public TObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent, int interval = 1000);
    TNotifyEvent OnTimer;

private:
    QTimer timer_;
};
