#pragma once

#include <functional>

class QObject;

// The end of a session without a session manager: a shut-down or a service manager sends
// SIGTERM, a closed terminal SIGHUP, Ctrl+C SIGINT. The first of them is taken up in the
// event loop, where onEnd runs; a second one ends the process at once.
void WatchEndSignals(QObject* context, std::function<void()> onEnd);
