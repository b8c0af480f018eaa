#include "FaceName.h"

#include "Cp932.h"

bool SameFaceName(const AnsiString& a, const AnsiString& b) {
    if (a.size() != b.size()) return false;
    auto fold = [](unsigned char c) -> unsigned char {
        return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (cp932::IsLeadByte(x) && i + 1 < a.size()) {
            // A trail byte may look like an ASCII letter; it is part of its character.
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (fold(x) != fold(y)) return false;
    }
    return true;
}
