/*
 * Finds an owner list written as UTF-8. LooksLikeUtf8 decodes each multi-byte sequence itself and
 * rejects malformed ones. CharactersCp932Lacks tries each distinct non-ASCII character through
 * cp932::FromUtf8 and caches the answer by code point.
 */
#include "Utf8List.h"

#include "Cp932.h"

#include <QHash>

bool LooksLikeUtf8(const AnsiString& data) {
    bool beyondAscii = false;
    std::size_t i = 0;
    while (i < data.size()) {
        const auto lead = static_cast<unsigned char>(data[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = cp932::Utf8SequenceLength(lead);
        if (length == 1 || i + length > data.size()) return false;
        // The lead keeps its low 7 − length bits: for a three-byte lead E3, 0xFF >> 4 is 0x0F,
        // which leaves 3.
        char32_t code = lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(data[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by length: a three-byte form decoding below 0x800 is overlong and refused.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        beyondAscii = true;
        i += length;
    }
    return beyondAscii;
}

std::vector<MissingCharacter> CharactersCp932Lacks(const QString& text) {
    std::vector<MissingCharacter> missing;
    QHash<char32_t, bool> held; // by code page 932, for each character met

    int line = 1;
    for (const char32_t c : text.toUcs4()) {
        if (c == u'\n') {
            ++line;
            continue;
        }
        // ASCII is skipped, and each other code point is encoded only once.
        if (c < 0x80 || held.contains(c)) continue;
        const QString character = QString::fromUcs4(&c, 1);
        const bool ok = cp932::FromUtf8(character.toStdString()).ok();
        held.insert(c, ok);
        if (!ok) missing.push_back({character, line});
    }
    return missing;
}
