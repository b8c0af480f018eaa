// The texts of failures: the full stop of the error box, the file failure messages and
// the report of a failure outside any handler.

#include "Messages.h"

#include "check.h"

#include <string>

using namespace std::string_literals;

CASE("readable texts become code page 932 bytes") {
    CHECK_EQ(AnsiString("ﾌｧｲﾙ見"_sj), AnsiString("\xCC\xA7\xB2\xD9\x8C\xA9"));
}

CASE("full stop after a character that sorts after a full stop") {
    struct Row {
        AnsiString message, shown;
    };
    const Row rows[] = {
        {"Name", "Name."},
        {"9", "9."},
        {"Why?", "Why?."},
        {"/", "/."},
        {"ｱﾝﾀﾞｰﾗｲﾝ"_sj, "ｱﾝﾀﾞｰﾗｲﾝ."_sj},
        {"しました"_sj, "しました."_sj},
        {"ﾌｧｲﾙが見つかりません"_sj, "ﾌｧｲﾙが見つかりません."_sj},
        {"ソ"_sj, "ソ."_sj}, // trail byte 5C
        {"A\x82", "A\x82."}, // a lead byte without its trail byte
        {"Done.", "Done."},
        {"I/O ｴﾗｰ (32)"_sj, "I/O ｴﾗｰ (32)"_sj},
        {"'quoted'", "'quoted'"},
        {"Stop!", "Stop!"},
        {"a-", "a-"},
        {"a,", "a,"},
        {"trailing space ", "trailing space "},
        {"line\n", "line\n"},
        {"line\r\n", "line\r\n"},
        {"tab\t", "tab\t"},
        {"NUL\0"s, "NUL\0"s},
        {"", ""},
    };
    for (const Row& row : rows) CHECK_EQ(messages::WithFullStop(row.message), row.shown);
}

CASE("file failure messages by system error code") {
    struct Row {
        int code;
        AnsiString message;
    };
    const Row rows[] = {
        {2, "ﾌｧｲﾙが見つかりません"_sj},
        {3, "不正なﾌｧｲﾙ名です"_sj},
        {4, "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます"_sj},
        {5, "ﾌｧｲﾙへのｱｸｾｽが拒否されました"_sj},
        {100, "ﾌｧｲﾙの末尾以降を読み込みました"_sj},
        {101, "ﾃﾞｨｽｸがいっぱいです"_sj},
        {106, "入力値が数値ではありません"_sj},
        {32, "I/O ｴﾗｰ (32)"_sj},
        {1, "I/O ｴﾗｰ (1)"_sj},
        {1392, "I/O ｴﾗｰ (1392)"_sj},
    };
    for (const Row& row : rows) CHECK_EQ(messages::InOutErrorMessage(row.code), row.message);
}

CASE("report of a failure outside any handler") {
    // Half-width katakana: one byte each in code page 932.
    CHECK_EQ(messages::ApplicationErrorCaption(),
             AnsiString("\xB1\xCC\xDF\xD8\xB9\xB0\xBC\xAE\xDD \xB4\xD7\xB0"));
    struct Row {
        const char* className;
        std::uintptr_t address;
        AnsiString message, text;
    };
    const Row rows[] = {
        {"EOutOfResources", 0x00401234, "ﾀｲﾏｰを取得できません"_sj,
         "EOutOfResourcesがﾓｼﾞｭｰﾙ plaqo.exe の 00401234 で発生しました。\nﾀｲﾏｰを取得できません."_sj},
        {"Exception", 0xABCDEF, "Done.",
         "Exceptionがﾓｼﾞｭｰﾙ plaqo.exe の 00ABCDEF で発生しました。\nDone."_sj},
        // The simpler rule: anything but a last "." gets one, ")" included.
        {"EInOutError", 0x10, "I/O ｴﾗｰ (32)"_sj,
         "EInOutErrorがﾓｼﾞｭｰﾙ plaqo.exe の 00000010 で発生しました。\nI/O ｴﾗｰ (32)."_sj},
        {"Exception", 0x1, "", "Exceptionがﾓｼﾞｭｰﾙ plaqo.exe の 00000001 で発生しました。\n"_sj},
    };
    for (const Row& row : rows)
        CHECK_EQ(
            messages::ApplicationErrorText(row.className, "plaqo.exe", row.address, row.message),
            row.text);
    // Eight hexadecimal digits, even for an address that needs more.
    AnsiString wide =
        messages::ApplicationErrorText("E", "m", static_cast<std::uintptr_t>(-1), "x");
    CHECK_EQ(wide, AnsiString("Eがﾓｼﾞｭｰﾙ m の FFFFFFFF で発生しました。\nx."_sj));
}

CHECK_MAIN()
