// Fuzzes the division of the owner list into names: random file contents handed out in
// random block sizes, with a source or an append that fails at a chosen point.
//
// Input: byte 0 chooses the block sizes (bits 0-1) and the failure (bits 2-3: none, the
// source, the append, memory), byte 1 where the failure happens (for memory: the largest
// allocation allowed, see MemoryLimit), byte 2 seeds the block sizes; the rest is the file.

#include "AllocationLimit.h"
#include "Exception.h"
#include "Messages.h"
#include "OwnerListReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

#define REQUIRE(cond)                                                                              \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant broken: %s (line %d)\n", #cond, __LINE__);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

using Names = std::vector<AnsiString>;

enum class Blocks { Full, Random, OneByte, Small };
enum class Failing { None, Source, Append };

class FuzzSource : public ByteSource {
public:
    FuzzSource(const AnsiString& data, Blocks blocks, std::uint32_t seed, int failAt)
        : data_(data), blocks_(blocks), seed_(seed), failAt_(failAt) {}

    std::size_t Read(char* buffer, std::size_t max) override {
        ++calls;
        REQUIRE(max == 128);
        // A Ctrl-Z is never passed over, so the reading never needs what lies behind it.
        REQUIRE(!gaveCtrlZ);
        if (calls == failAt_) throw EInOutError(32, "read");
        if (pos_ == data_.size()) {
            ++endReads;
            return 0;
        }
        std::size_t n = max;
        seed_ = seed_ * 1103515245u + 12345u;
        switch (blocks_) {
        case Blocks::Full:
            break;
        case Blocks::Random:
            n = 1 + (seed_ >> 16) % max;
            break;
        case Blocks::OneByte:
            n = 1;
            break;
        case Blocks::Small:
            n = 1 + (seed_ >> 16) % 8;
            break;
        }
        n = std::min(n, data_.size() - pos_);
        std::memcpy(buffer, data_.data() + pos_, n);
        if (std::memchr(buffer, '\x1A', n)) gaveCtrlZ = true;
        pos_ += n;
        return n;
    }

    int calls = 0;
    int endReads = 0;
    bool gaveCtrlZ = false;

private:
    const AnsiString& data_;
    std::size_t pos_ = 0;
    Blocks blocks_;
    std::uint32_t seed_;
    int failAt_;
};

// The names of the file, worked out on the whole data at once.
Names Expected(const AnsiString& file) {
    const AnsiString data = file.substr(0, file.find('\x1A'));
    Names names;
    AnsiString name;
    bool afterLineEnd = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r') {
            names.push_back(name);
            name.clear();
            if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
            afterLineEnd = true;
        } else {
            name += data[i];
            afterLineEnd = false;
        }
    }
    // A line end at the very end opens no further name; no data at all is one empty name.
    if (!afterLineEnd) names.push_back(name);
    return names;
}

// The largest allocation allowed: always room for the failure's own message.
std::size_t MemoryLimit(int where) { return 32 + 16 * std::size_t(where); }

bool IsPrefix(const Names& part, const Names& whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 3) return 0;
    const auto blocks = static_cast<Blocks>(input[0] & 3);
    const int failing = input[0] >> 2 & 3;
    const int where = input[1];
    const AnsiString file(reinterpret_cast<const char*>(input) + 3, size - 3);
    const Names expected = Expected(file);

    FuzzSource source(file, blocks, input[2], failing == 1 ? where + 1 : 0);
    Names names;
    names.reserve(expected.size());
    AnsiString first;
    bool sourceFailed = false, appendFailed = false, memoryFailed = false;
    const std::function<void(const AnsiString&)> append = [&](const AnsiString& n) {
        if (failing == 2 && names.size() == static_cast<std::size_t>(where))
            throw EOutOfResources("append");
        names.push_back(n);
    };
    if (failing == 3) g_allocationLimit = MemoryLimit(where);
    try {
        first = ReadNames(source, append);
    } catch (const EInOutError&) {
        sourceFailed = true;
    } catch (const EOutOfResources& e) {
        (failing == 3 ? memoryFailed : appendFailed) = true;
        if (failing == 3) REQUIRE(e.Message == messages::kCannotInsertLine);
    }
    g_allocationLimit = 0;

    if (memoryFailed) {
        // The names before the one that could not be held stay.
        REQUIRE(names.size() < expected.size());
        REQUIRE(IsPrefix(names, expected));
        return 0;
    }
    if (sourceFailed) {
        // The names before the failing line stay; nothing is read after the failure.
        REQUIRE(IsPrefix(names, expected));
        REQUIRE(source.calls == where + 1);
        return 0;
    }
    if (appendFailed) {
        REQUIRE(static_cast<std::size_t>(where) < expected.size());
        REQUIRE(names == Names(expected.begin(), expected.begin() + where));
        return 0;
    }
    REQUIRE(failing != 2 || static_cast<std::size_t>(where) >= expected.size());
    // Held within the limit: no name needed more than it.
    if (failing == 3)
        for (const AnsiString& n : names) REQUIRE(n.size() < MemoryLimit(where));
    REQUIRE(names == expected);
    REQUIRE(first == names.front());
    // Once after the last line, once for the end-of-data test.
    REQUIRE(source.endReads <= 2);

    // Names never hold a CR or a Ctrl-Z, so written out with CR LF they read back the same.
    AnsiString written;
    for (const AnsiString& n : names) {
        REQUIRE(n.find_first_of("\r\x1A") == AnsiString::npos);
        written += n + "\r\n";
    }
    FuzzSource again(written, Blocks::Random, input[2] ^ 0x5A, 0);
    Names reread;
    ReadNames(again, [&](const AnsiString& n) { reread.push_back(n); });
    REQUIRE(reread == names);
    return 0;
}
