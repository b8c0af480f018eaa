#include "Cp932.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace cp932 {
namespace {

constexpr UINT kCodePage = 932;

// Appends the UTF-16 of bytes to out; false, with out unchanged, when any byte of
// them is not code page 932.
bool Decode(const char* bytes, int n, std::wstring& out) {
    int len = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, n, nullptr, 0);
    if (len <= 0) return false;
    std::size_t at = out.size();
    out.resize(at + len);
    MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, n, &out[at], len);
    return true;
}

std::string WideToUtf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(len, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), len, nullptr,
                        nullptr);
    return out;
}

// Encodes without best-fit substitutes; false when a character has no code of its own.
bool Encode(const wchar_t* wide, int n, AnsiString& out) {
    if (n == 0) return true;
    BOOL usedDefault = FALSE;
    int len = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, n, nullptr, 0, nullptr,
                                  &usedDefault);
    if (len <= 0 || usedDefault) return false;
    std::size_t at = out.size();
    out.resize(at + len);
    WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, n, &out[at], len, nullptr, nullptr);
    return true;
}

// The code point that starts at s[i], strictly decoded; false for anything that is not
// well-formed UTF-8 (overlong forms, surrogates, beyond U+10FFFF, a cut sequence).
bool NextCodePoint(const std::string& s, std::size_t i, char32_t& cp, std::size_t& len) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    len = Utf8SequenceLength(b(0));
    if (i + len > s.size()) return false;
    if (len == 1) {
        cp = b(0);
        return b(0) < 0x80;
    }
    cp = b(0) & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return false;
        cp = cp << 6 | (b(k) & 0x3F);
    }
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    return cp >= kMin[len] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// The Linux build decodes with glibc's CP932, which has no character for these single
// bytes; Windows maps them to U+0080 and private-use codes. Both builds treat them alike.
bool IsStrayByte(unsigned char b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }
bool IsStrayCodePoint(char32_t cp) { return cp == 0x80 || (cp >= 0xF8F0 && cp <= 0xF8F3); }

bool HasStrayByte(const AnsiString& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(b))
            ++i;
        else if (IsStrayByte(b))
            return true;
    }
    return false;
}

// glibc's CP932 also encodes the look-alikes that input methods on Linux produce;
// they are taken to the characters that code page 932 holds for them, so that both
// builds accept the same text.
char32_t FromLookAlike(char32_t cp) {
    switch (cp) {
    case 0x00A2:
        return 0xFFE0; // cent sign
    case 0x00A3:
        return 0xFFE1; // pound sign
    case 0x00A5:
        return 0x005C; // yen sign
    case 0x00AC:
        return 0xFFE2; // not sign
    case 0x2014:
        return 0x2015; // em dash
    case 0x2016:
        return 0x2225; // double vertical line
    case 0x203E:
        return 0x007E; // overline
    case 0x2212:
        return 0xFF0D; // minus sign
    case 0x301C:
        return 0xFF5E; // wave dash
    default:
        return cp;
    }
}

void AppendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

} // namespace

std::string ToUtf8(const AnsiString& bytes) {
    std::wstring wide;
    if (bytes.empty() || (!HasStrayByte(bytes) && Decode(bytes.data(), int(bytes.size()), wide)))
        return WideToUtf8(wide);
    // Character by character, so that a bad byte costs only itself: one replacement for
    // it, and decoding goes on with the byte after it.
    wide.clear();
    for (std::size_t i = 0; i < bytes.size();) {
        int n = IsLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size() ? 2 : 1;
        if ((n == 2 || !IsStrayByte(static_cast<unsigned char>(bytes[i]))) &&
            Decode(&bytes[i], n, wide)) {
            i += n;
        } else {
            wide += L'\xFFFD';
            ++i;
        }
    }
    return WideToUtf8(wide);
}

EncodeResult FromUtf8(const std::string& utf8) {
    EncodeResult res;
    std::wstring wide;
    wide.reserve(utf8.size());
    bool wellFormed = true;
    for (std::size_t i = 0, len = 0; wellFormed && i < utf8.size(); i += len) {
        char32_t cp = 0;
        wellFormed = NextCodePoint(utf8, i, cp, len) && !IsStrayCodePoint(cp);
        AppendUtf16(wide, FromLookAlike(cp));
    }
    if (wellFormed && Encode(wide.data(), int(wide.size()), res.bytes)) return res;

    // Something cannot be held: find the first such character, keeping what precedes it.
    res.bytes.clear();
    for (std::size_t i = 0, len = 0; i < utf8.size(); i += len) {
        char32_t cp = 0;
        bool ok = NextCodePoint(utf8, i, cp, len) && !IsStrayCodePoint(cp);
        std::wstring one;
        if (ok) AppendUtf16(one, FromLookAlike(cp));
        if (!ok || !Encode(one.data(), int(one.size()), res.bytes)) {
            res.unencodable = utf8.substr(i, std::min(len, utf8.size() - i));
            res.unencodableOffset = i;
            return res;
        }
    }
    return res;
}

} // namespace cp932
