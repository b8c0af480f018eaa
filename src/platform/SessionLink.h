#pragma once

#include <functional>

// The link to the session manager. When it breaks (the manager crashed or was killed during
// a log-out) the session is over for this program too: onLost runs, on the event loop's
// thread, once. Without a session manager nothing is watched.
void WatchSessionManagerLink(std::function<void()> onLost);
