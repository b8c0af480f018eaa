/*
 * Writes the no-display line with plain stdio, needing no Qt object.
 */
#include "DisplayChoice.h"

#include <cstdio>

void ReportNoDisplay() {
    std::fputs("plaqo: ディスプレイを開けません。 No display could be opened.\n", stderr);
    std::fflush(stderr);
}
