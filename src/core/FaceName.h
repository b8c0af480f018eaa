#pragma once

#include "AnsiString.h"

// Face names compare as the system compares them: byte for byte in code page 932, ASCII
// letters without regard to case, the trail byte of a double-byte character exactly.
bool SameFaceName(const AnsiString& a, const AnsiString& b);
