#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <optional>
#include <string>

// Conversion between code page 932 bytes and UTF-8, for drawing and typing only.
namespace cp932 {

// Decodes for display: a byte sequence that is not code page 932 becomes U+FFFD and
// decoding goes on.
std::string ToUtf8(const AnsiString& bytes);

struct EncodeResult {
    AnsiString bytes;
    // Set when a character cannot be held in code page 932: its UTF-8 and its offset
    // in the input. bytes is then incomplete.
    std::optional<std::string> unencodable;
    std::size_t unencodableOffset = 0;
    bool ok() const { return !unencodable; }
};

// Encodes; never substitutes "?" for a character code page 932 lacks.
EncodeResult FromUtf8(const std::string& utf8);

// The length of the UTF-8 sequence that starts with lead; 1 for a byte that cannot start one.
inline std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

// True when byte b can start a double-byte character.
inline bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace cp932
