/*
 * Starts a coarse Qt timer at once and passes each timeout to OnTimer through CallHandler; a
 * failed start throws.
 */
#include "TTimer.h"

#include "Cp932.h"
#include "Exception.h"

TTimer::TTimer(QObject* parent, int interval) : QObject(parent) {
    timer_.setInterval(interval);
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) CallHandler([this] { OnTimer(this); });
    });
    timer_.start();
    if (!timer_.isActive()) throw EOutOfResources("ﾀｲﾏｰを取得できません"_sj);
}
