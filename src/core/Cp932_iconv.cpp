/*
 * Converts between code page 932 and UTF-8 through iconv, with one converter per direction per
 * thread, opened on first use. Each call first resets the converter's shift state, then converts
 * through a 1024-byte buffer and appends each buffer's output. Decoding replaces each bad byte
 * with U+FFFD and goes on. Encoding stops at the first character it cannot convert and reports
 * that character and its offset.
 */
#include "Cp932.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace cp932 {
namespace {

// glibc's "CP932" holds the NEC and IBM rows and maps 5C to the backslash;
// "SHIFT_JIS" does neither, so it is never used.
constexpr const char* kCodePage = "CP932";

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        // A handle from a failed iconv_open is (iconv_t)-1 and is not closed.
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

std::string ToUtf8(const AnsiString& bytes) {
    thread_local Converter conv("UTF-8", kCodePage);
    std::string out;
    out.reserve(bytes.size() * 3 / 2 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buf[1024];
    // Clears any shift state an earlier call on this thread left behind.
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == static_cast<std::size_t>(-1)) {
            // The buffer filled up, but in and inLeft have already moved past what was converted,
            // so the loop just carries on.
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a lead byte at the end): one replacement per bad byte.
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            // Resets the state so decoding starts fresh at the byte after the skipped one.
            iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

EncodeResult FromUtf8(const std::string& utf8) {
    thread_local Converter conv(kCodePage, "UTF-8");
    EncodeResult res;
    res.bytes.reserve(utf8.size());
    char* start = const_cast<char*>(utf8.data());
    char* in = start;
    std::size_t inLeft = utf8.size();
    char buf[1024];
    iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(conv.get(), &in, &inLeft, &o, &oLeft);
        res.bytes.append(buf, o - buf);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // in stops on the failing character: a 3-byte character at offset 5 gives offset 5 and
            // those 3 bytes, cut short when fewer remain.
            std::size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(*in)), inLeft);
            res.unencodable = std::string(in, n);
            res.unencodableOffset = static_cast<std::size_t>(in - start);
            return res;
        }
    }
    return res;
}

} // namespace cp932
