#include "Messages.h"

#include "Cp932.h"

#include <cstdio>
#include <cstring>

namespace messages {

const char* const kApplicationErrorCaption = "\xB1\xCC\xDF\xD8\xB9\xB0\xBC\xAE\xDD \xB4\xD7\xB0";

namespace {

// Where the last character of s starts: walking from the front is the only sure way
// to tell a trail byte from a single-byte character in code page 932.
std::size_t LastCharStart(const AnsiString& s) {
    std::size_t i = 0, last = 0;
    while (i < s.size()) {
        last = i;
        bool dbcs = cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size();
        i += dbcs ? 2 : 1;
    }
    return last;
}

} // namespace

AnsiString WithFullStop(const AnsiString& message) {
    if (message.empty()) return message;
    const auto* last =
        reinterpret_cast<const unsigned char*>(message.data()) + LastCharStart(message);
    // Every lead byte sorts after ".", so the last character's first byte decides.
    return last[0] > '.' ? message + "." : message;
}

AnsiString InOutErrorMessage(int code) {
    switch (code) {
    case 2:
        return "\xCC\xA7\xB2\xD9\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1";
    case 3:
        return "\x95\x73\x90\xB3\x82\xC8\xCC\xA7\xB2\xD9\x96\xBC\x82\xC5\x82\xB7";
    case 4:
        return "\xB5\xB0\xCC\xDF\xDD\x82\xB5\x82\xBD\xCC\xA7\xB2\xD9\x82\xAA\x91\xBD\x82\xB7\x82"
               "\xAC\x82\xDC\x82\xB7";
    case 5:
        return "\xCC\xA7\xB2\xD9\x82\xD6\x82\xCC\xB1\xB8\xBE\xBD\x82\xAA\x8B\x91\x94\xDB\x82\xB3"
               "\x82\xEA\x82\xDC\x82\xB5\x82\xBD";
    case 100:
        return "\xCC\xA7\xB2\xD9\x82\xCC\x96\x96\x94\xF6\x88\xC8\x8D\x7E\x82\xF0\x93\xC7\x82\xDD"
               "\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD";
    case 101:
        return "\xC3\xDE\xA8\xBD\xB8\x82\xAA\x82\xA2\x82\xC1\x82\xCF\x82\xA2\x82\xC5\x82\xB7";
    case 106:
        return "\x93\xFC\x97\xCD\x92\x6C\x82\xAA\x90\x94\x92\x6C\x82\xC5\x82\xCD\x82\xA0\x82\xE8"
               "\x82\xDC\x82\xB9\x82\xF1";
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "I/O \xB4\xD7\xB0 (%d)", code);
        return buf;
    }
    }
}

AnsiString ApplicationErrorText(const AnsiString& className, const AnsiString& moduleName,
                                std::uintptr_t address, const AnsiString& message) {
    char addr[32];
    std::snprintf(addr, sizeof addr, "%08lX", static_cast<unsigned long>(address & 0xFFFFFFFFu));
    // "%sがﾓｼﾞｭｰﾙ %s の %p で発生しました。\n%s%s"
    AnsiString text = className + "\x82\xAA\xD3\xBC\xDE\xAD\xB0\xD9 " + moduleName + " \x82\xCC " +
                      addr + " \x82\xC5\x94\xAD\x90\xB6\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81\x42\n" +
                      message;
    if (!message.empty() && message.back() != '.') text += ".";
    return text;
}

} // namespace messages
