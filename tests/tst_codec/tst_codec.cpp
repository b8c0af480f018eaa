// The code page 932 codec used for drawing and typing: every double-byte code, the
// single-byte ranges, bad bytes and characters code page 932 lacks.

#include "Cp932.h"

#include "check.h"

#include <map>
#include <string>
#include <string_view>

using namespace std::string_literals;

namespace {

const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// UTF-8 text, from a u8 literal.
std::string U(std::u8string_view s) { return std::string(s.begin(), s.end()); }

AnsiString Code(unsigned code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

unsigned CodeOf(const AnsiString& b) {
    return b.size() == 2 ? static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1])
                         : 0;
}

// Byte length of the UTF-8 sequence that lead starts.
std::size_t Utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Codes that share their character with an earlier code: encoding gives the other one.
// The NEC-selected IBM rows (ED, EE) are left out here; all of them are such codes.
const std::map<unsigned, unsigned> kDuplicates = {
    {0x8790, 0x81E0}, {0x8791, 0x81DF}, {0x8792, 0x81E7}, {0x8795, 0x81E3}, {0x8796, 0x81DB},
    {0x8797, 0x81DA}, {0x879A, 0x81E6}, {0x879B, 0x81BF}, {0x879C, 0x81BE}, {0xFA4A, 0x8754},
    {0xFA4B, 0x8755}, {0xFA4C, 0x8756}, {0xFA4D, 0x8757}, {0xFA4E, 0x8758}, {0xFA4F, 0x8759},
    {0xFA50, 0x875A}, {0xFA51, 0x875B}, {0xFA52, 0x875C}, {0xFA53, 0x875D}, {0xFA54, 0x81CA},
    {0xFA58, 0x878A}, {0xFA59, 0x8782}, {0xFA5A, 0x8784}, {0xFA5B, 0x81E6},
};

} // namespace

CASE("every double-byte code survives decoding and encoding") {
    int codes = 0, duplicates = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            const unsigned code = lead << 8 | trail;
            const AnsiString bytes = Code(code);
            const std::string text = cp932::ToUtf8(bytes);
            if (text.find(kReplacement) != std::string::npos) continue; // no character there
            ++codes;
            check::Current() = "code " + check::Show(bytes);
            // One character, never an ASCII one.
            CHECK(!text.empty() && static_cast<unsigned char>(text[0]) >= 0x80 &&
                  Utf8Length(static_cast<unsigned char>(text[0])) == text.size());
            const cp932::EncodeResult back = cp932::FromUtf8(text);
            CHECK(back.ok());
            CHECK_EQ(cp932::ToUtf8(back.bytes), text);
            if (back.bytes == bytes) continue;
            ++duplicates;
            auto d = kDuplicates.find(code);
            if (d != kDuplicates.end())
                CHECK_EQ(CodeOf(back.bytes), d->second);
            else if (code == 0xEEF9) // ￢
                CHECK_EQ(CodeOf(back.bytes), 0x81CAu);
            else {
                // NEC-selected IBM extensions are held again in the IBM rows FA40..FC4B.
                CHECK(lead == 0xED || lead == 0xEE);
                CHECK(CodeOf(back.bytes) >= 0xFA40 && CodeOf(back.bytes) <= 0xFC4B);
            }
        }
    }
    check::Current() = "counts";
    // JIS X 0208, NEC row 13, both IBM extensions and the 1880 user-defined codes.
    CHECK_EQ(codes, 9604);
    CHECK_EQ(duplicates, 374 + static_cast<int>(kDuplicates.size()));
}

CASE("characters of the extension rows") {
    struct Row {
        unsigned code;
        std::string text;
    };
    const Row rows[] = {
        {0x8740, U(u8"①")},  {0x875F, U(u8"㍉")},      {0x8754, U(u8"Ⅰ")},  {0xED40, U(u8"纊")},
        {0xFA40, U(u8"ⅰ")},  {0xFA5C, U(u8"纊")},      {0xFBFC, U(u8"髙")}, {0xFC4B, U(u8"黑")},
        {0x815F, U(u8"＼")}, {0x8160, U(u8"～")},      {0x817C, U(u8"－")}, {0x82A0, U(u8"あ")},
        {0x889F, U(u8"亜")}, {0xF040, "\xEE\x80\x80"}, // U+E000
    };
    for (const Row& row : rows) {
        check::Current() = "code " + check::Show(Code(row.code));
        CHECK_EQ(cp932::ToUtf8(Code(row.code)), row.text);
    }
    check::Current() = "encoding";
    CHECK_EQ(cp932::FromUtf8(U(u8"①髙")).bytes, AnsiString("\x87\x40\xFB\xFC"));
}

CASE("single bytes") {
    for (unsigned b = 0; b < 0x80; ++b) {
        const AnsiString byte(1, static_cast<char>(b));
        CHECK_EQ(cp932::ToUtf8(byte), byte);
        CHECK_EQ(cp932::FromUtf8(byte).bytes, byte);
    }
    // 5C is the backslash and 7E the tilde, not the yen sign and the overline.
    CHECK_EQ(cp932::ToUtf8("C:\\~"), std::string("C:\\~"));
    for (unsigned b = 0xA1; b <= 0xDF; ++b) {
        const AnsiString byte(1, static_cast<char>(b));
        const unsigned u = 0xFF61 + (b - 0xA1); // half-width katakana
        const std::string text = {static_cast<char>(0xE0 | u >> 12),
                                  static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                                  static_cast<char>(0x80 | (u & 0x3F))};
        CHECK_EQ(cp932::ToUtf8(byte), text);
        CHECK_EQ(cp932::FromUtf8(text).bytes, byte);
    }
}

CASE("a bad byte becomes U+FFFD and decoding goes on") {
    CHECK_EQ(cp932::ToUtf8("A\x82"), "A" + kReplacement);         // lead byte at the end
    CHECK_EQ(cp932::ToUtf8("\x81 B"), kReplacement + " B");       // no trail byte follows
    CHECK_EQ(cp932::ToUtf8("\x82\r\nB"), kReplacement + "\r\nB"); // nor here
    // A code without a character between good ones: either one replacement for the pair
    // or one for its lead byte, and the good characters stay.
    const std::string a = U(u8"あ");
    const std::string mid = cp932::ToUtf8("\x82\xA0\x82\x40\x82\xA0");
    CHECK(mid == a + kReplacement + a || mid == a + kReplacement + "@" + a);
    const std::string row = cp932::ToUtf8("\x85\x40X"); // a row without characters
    CHECK(row == kReplacement + "X" || row == kReplacement + "@X");
}

CASE("long texts") {
    // Longer than any inner buffer of the conversion.
    std::string text;
    AnsiString bytes;
    for (int i = 0; i < 3000; ++i) {
        text += U(u8"名ｱA");
        bytes += "\x96\xBC\xB1"
                 "A";
    }
    CHECK_EQ(cp932::ToUtf8(bytes), text);
    CHECK_EQ(cp932::FromUtf8(text).bytes, bytes);
    cp932::EncodeResult late = cp932::FromUtf8(text + U(u8"😀"));
    CHECK(!late.ok());
    CHECK_EQ(late.unencodableOffset, text.size());
}

CASE("a character code page 932 lacks is refused and reported") {
    struct Row {
        std::string text, unencodable;
        std::size_t offset;
    };
    const Row rows[] = {
        {U(u8"AB😀C"), U(u8"😀"), 2},
        {U(u8"名前한"), U(u8"한"), 6},
        {U(u8"é"), U(u8"é"), 0},
        {"ok\xFF", "\xFF", 2}, // not UTF-8 at all
    };
    for (const Row& row : rows) {
        check::Current() = "refused " + check::Show(row.text);
        cp932::EncodeResult r = cp932::FromUtf8(row.text);
        CHECK(!r.ok());
        CHECK_EQ(r.unencodable.value_or(""), row.unencodable);
        CHECK_EQ(r.unencodableOffset, row.offset);
        CHECK(r.bytes.find('?') == AnsiString::npos); // never a substitute
    }
}

CASE("look-alikes typed on other systems encode") {
    struct Row {
        std::string text;
        AnsiString bytes;
    };
    const Row rows[] = {
        {U(u8"〜"), "\x81\x60"}, // U+301C wave dash
        {U(u8"～"), "\x81\x60"}, // U+FF5E
        {U(u8"−"), "\x81\x7C"},  // U+2212 minus sign
        {U(u8"－"), "\x81\x7C"}, // U+FF0D
        {U(u8"¥"), "\x5C"},      // U+00A5
        {U(u8"‖"), "\x81\x61"},  // U+2016
        {U(u8"—"), "\x81\x5C"},  // U+2014
        {U(u8"¢"), "\x81\x91"},  {U(u8"£"), "\x81\x92"}, {U(u8"¬"), "\x81\xCA"},
    };
    for (const Row& row : rows) {
        check::Current() = "look-alike " + check::Show(row.text);
        cp932::EncodeResult r = cp932::FromUtf8(row.text);
        CHECK(r.ok());
        CHECK_EQ(r.bytes, row.bytes);
    }
}

CHECK_MAIN()
