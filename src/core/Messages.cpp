#include "Messages.h"

#include "Cp932.h"

#include <cstdio>
#include <cstring>

namespace messages {

AnsiString ApplicationErrorCaption() { return "ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ"_sj; }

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
        return "ﾌｧｲﾙが見つかりません"_sj;
    case 3:
        return "不正なﾌｧｲﾙ名です"_sj;
    case 4:
        return "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます"_sj;
    case 5:
        return "ﾌｧｲﾙへのｱｸｾｽが拒否されました"_sj;
    case 100:
        return "ﾌｧｲﾙの末尾以降を読み込みました"_sj;
    case 101:
        return "ﾃﾞｨｽｸがいっぱいです"_sj;
    case 106:
        return "入力値が数値ではありません"_sj;
    default: {
        const AnsiString format = "I/O ｴﾗｰ (%d)"_sj;
        char buf[64];
        std::snprintf(buf, sizeof buf, format.c_str(), code);
        return buf;
    }
    }
}

AnsiString ApplicationErrorText(const AnsiString& className, const AnsiString& moduleName,
                                std::uintptr_t address, const AnsiString& message) {
    char addr[32];
    std::snprintf(addr, sizeof addr, "%08lX", static_cast<unsigned long>(address & 0xFFFFFFFFu));
    AnsiString text = className + "がﾓｼﾞｭｰﾙ "_sj + moduleName + " の "_sj + addr +
                      " で発生しました。\n"_sj + message;
    if (!message.empty() && message.back() != '.') text += ".";
    return text;
}

} // namespace messages
