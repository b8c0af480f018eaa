#include "EndSignals.h"

// Windows ends a session through its log-off messages, which the session manager side of
// the application object answers.
void WatchEndSignals(QObject*, std::function<void()>) {}
