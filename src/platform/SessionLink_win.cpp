#include "SessionLink.h"

// Windows ends a session through its log-off messages; there is no link to lose.
void WatchSessionManagerLink(std::function<void()>) {}
