/*
 * Turns each _sj literal into its code page 932 bytes at run time.
 */
#include "Cp932.h"

AnsiString operator""_sj(const char* utf8, std::size_t length) {
    return cp932::FromUtf8(std::string(utf8, length)).bytes;
}
