#pragma once

#include "Handler.h"

#include <QObject>
#include <QTimer>

// A timer that runs from its creation, one tick every Interval milliseconds, until it is
// destroyed.
class TTimer : public QObject, public TObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent, int interval = 1000);
    int Interval() const { return timer_.interval(); }
    TNotifyEvent OnTimer;

private:
    QTimer timer_;
};
