#pragma once

#include <string>

// Every text of the program is a byte string in code page 932 (Shift-JIS).
// Nothing is converted to Unicode except for drawing and typing, at the Qt edge.
using AnsiString = std::string;

// Controls take text up to its first NUL byte.
inline AnsiString UpToNul(const AnsiString& s) {
    auto p = s.find('\0');
    return p == AnsiString::npos ? s : s.substr(0, p);
}
