#include "FastCloseOnExec.h"

#include <unistd.h>

// close_range came with Linux 5.9; an older kernel answers ENOSYS.
bool MarkAboveStandardCloseOnExec() { return close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0; }
