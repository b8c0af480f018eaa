#include "FastCloseOnExec.h"

// POSIX has no call for a range of descriptors.
bool MarkAboveStandardCloseOnExec() { return false; }
