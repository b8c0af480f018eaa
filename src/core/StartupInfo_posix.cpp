#include "StartupInfo.h"

// Starters here pass no show request: the plate starts in normal size.
int StartupShowCommand() { return SW_SHOWDEFAULT; }
