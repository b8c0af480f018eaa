#pragma once

#include <cstddef>
#include <string>

// Every text of the program is a byte string in code page 932 (Shift-JIS).
// Nothing is converted to Unicode except for drawing and typing, at the Qt edge.
using AnsiString = std::string;

// Controls take text up to its first NUL byte.
inline AnsiString UpToNul(const AnsiString& s) {
    auto p = s.find('\0');
    return p == AnsiString::npos ? s : s.substr(0, p);
}

// The program's own texts are written readably in UTF-8 source as "名乗板 Ver1.0"_sj and
// taken as their code page 932 bytes. (GCC's -fexec-charset=CP932 cannot serve: the
// standard library's own literals hold characters code page 932 lacks.)
AnsiString operator""_sj(const char* utf8, std::size_t length);
