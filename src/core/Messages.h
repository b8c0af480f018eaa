#pragma once

#include "AnsiString.h"

#include <cstdint>

namespace messages {

// The error box's text: a full stop is appended when the last code page 932
// character, compared as unsigned bytes, sorts after ".".
AnsiString WithFullStop(const AnsiString& message);

// "行を挿入できません": the owner list cannot take another name (memory is exhausted).
inline constexpr const char* kCannotInsertLine =
    "\x8D\x73\x82\xF0\x91\x7D\x93\xFC\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1";

// The message of a file failure, chosen by its system error code.
AnsiString InOutErrorMessage(int code);

// The text of the box for a failure outside any event handler.
AnsiString ApplicationErrorText(const AnsiString& className, const AnsiString& moduleName,
                                std::uintptr_t address, const AnsiString& message);

// Caption of that box.
AnsiString ApplicationErrorCaption();

} // namespace messages
