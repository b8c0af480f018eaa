// Division of the owner list file into names, through memory sources of every block size
// and through the real file, and the failures of opening, reading and appending.

#include "AllocationLimit.h"
#include "Exception.h"
#include "Messages.h"
#include "OwnerListReader.h"
#include "TextFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Names = std::vector<AnsiString>;

#include "check.h"

namespace check {
// Formats a list of names as "{a, b, c}" by applying the single-name Show to each element, so that
// a failing CHECK_EQ on Names prints both lists in full.
inline std::string Show(const Names& names) {
    std::string s = "{";
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + Show(names[i]);
    return s + "}";
}
} // namespace check

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// A relative name: because main changes into a fresh temporary directory first, every case reads
// and writes this file there.
const char* const kListFile = "plaqo.lst";

// Hands out the bytes in blocks of at most `block` bytes and records how it was asked.
class MemorySource : public ByteSource {
public:
    // The default block of SIZE_MAX leaves only the reader's own request size to limit a read.
    // failAt 0 never fires, because calls is already 1 when it is first compared.
    explicit MemorySource(AnsiString data, std::size_t block = SIZE_MAX, int failAt = 0)
        : data_(std::move(data)), block_(block), failAt_(failAt) {}

    // Counts every call before anything else, so a call that throws is still counted. The tests
    // compare these counters against exact numbers of reads.
    std::size_t Read(char* buffer, std::size_t max) override {
        ++calls;
        // The reader is expected to ask for exactly 128 bytes each time; any other request size is
        // counted here and checked to be zero.
        if (max != 128) ++oddRequests;
        // Set only by an earlier call that handed out a Ctrl-Z, so any call after that one counts
        // as reading past the end marker.
        if (gaveCtrlZ) ++readsAfterCtrlZ;
        // Error 32 is raised on the failAt-th call, before any bytes are copied or pos_ moves.
        if (calls == failAt_) RaiseInOutError(32);
        // Gives the smallest of the request, the block size and what is left. Once all the data is
        // gone this is 0, which the reader sees as the end of the data.
        std::size_t n = std::min({max, block_, data_.size() - pos_});
        std::memcpy(buffer, data_.data() + pos_, n);
        if (std::memchr(buffer, '\x1A', n)) gaveCtrlZ = true;
        pos_ += n;
        return n;
    }

    int calls = 0;
    int oddRequests = 0;
    bool gaveCtrlZ = false;
    int readsAfterCtrlZ = 0;

private:
    AnsiString data_;
    std::size_t pos_ = 0;
    std::size_t block_;
    int failAt_;
};

// Binary and truncating, so CR LF pairs and embedded NUL bytes reach the file exactly as given;
// bytes.size() is used rather than a C-string length.
void WriteFile(const char* name, const AnsiString& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names handed to append, in order; the first name given back must be the first one.
Names Collect(ByteSource& source) {
    Names names;
    // ReadNames calls the callback once per name in file order and also returns the first name.
    AnsiString first = ReadNames(source, [&](const AnsiString& n) { names.push_back(n); });
    // Every row, even an empty file, yields at least one name; the returned first name must match
    // the first one appended.
    CHECK(!names.empty() && first == names.front());
    return names;
}

Names CollectFile() {
    Names names;
    AnsiString first =
        ReadNamesFromFile(kListFile, [&](const AnsiString& n) { names.push_back(n); });
    CHECK(!names.empty() && first == names.front());
    return names;
}

struct Row {
    const char* name;
    AnsiString data;
    Names expected;
};

// Each row pairs raw list bytes with the names they must yield. A CR ends a line and one LF
// directly after it is swallowed, while a lone LF stays inside the name. Ctrl-Z ends everything. A
// final line end adds no empty name, but empty input gives one empty name.
std::vector<Row> ByteRows() {
    // With 127 bytes in front, a following CR is byte 128, the last byte of the first 128-byte
    // fill. Whatever comes after it must be decided in the next fill.
    const AnsiString a127(127, 'a');
    std::vector<Row> rows = {
        {"CR LF ends lines", "A\r\nB\r\n", {"A", "B"}},
        {"last line without line end", "A\r\nB", {"A", "B"}},
        {"blank line at the end", "A\r\n\r\n", {"A", ""}},
        {"blank first line", "\r\nA", {"", "A"}},
        {"lone CR", "A\rB", {"A", "B"}},
        {"trailing lone CR", "A\r", {"A"}},
        {"CR CR LF", "A\r\r\nB", {"A", "", "B"}},
        {"LF only belongs to the name", "A\nB\n", {"A\nB\n"}},
        {"LF before CR", "A\n\rB", {"A\n", "B"}},
        {"LF after CR LF starts the next name", "A\r\n\nB", {"A", "\nB"}},
        {"Ctrl-Z after a line",
         "A\r\n\x1A"
         "B\r\n",
         {"A"}},
        {"Ctrl-Z inside a line",
         "A\x1A"
         "B",
         {"A"}},
        {"Ctrl-Z first",
         "\x1A"
         "A\r\n",
         {""}},
        {"Ctrl-Z after a lone CR",
         "A\r\x1A"
         "B",
         {"A"}},
        {"Ctrl-Z after a blank line", "A\r\n\r\n\x1A", {"A", ""}},
        {"empty file", "", {""}},
        {"only a line end", "\r\n", {""}},
        {"UTF-8 byte-order mark kept", "\xEF\xBB\xBFName\r\n", {"\xEF\xBB\xBFName"}},
        {"spaces and tabs kept", " A \t\r\n\tB ", {" A \t", "\tB "}},
        {"duplicates in file order", "B\r\nA\r\nB\r\n", {"B", "A", "B"}},
        {"NUL inside a line", "A\0B\r\nC"s, {"A\0B"s, "C"}},
        {"NUL only", "\0"s, {"\0"s}},
        {"double-byte names with 5C trail bytes",
         "山田\r\nソフト表示\r\n"_sj,
         {"山田"_sj, "ソフト表示"_sj}},
        {"CR LF split across two fills", a127 + "\r\nB", {a127, "B"}},
        {"CR as last byte of a fill, then Ctrl-Z", a127 + "\r\x1A" + "B", {a127}},
        {"CR as last byte of the file at a fill end", a127 + "\r", {a127}},
        {"CR as last byte of a fill, then CR LF", a127 + "\r\r\nB", {a127, "", "B"}},
        {"Ctrl-Z first in the second fill", a127 + "\r\n\x1A" + "B", {a127}},
        {"Ctrl-Z as byte 128", a127 + "\x1A", {a127}},
        {"line longer than the buffer", AnsiString(300, 'x') + "\rB", {AnsiString(300, 'x'), "B"}},
    };
    // Never cut at 255 bytes, nor anywhere else.
    for (std::size_t len : {255, 256, 510, 511, 5000}) {
        AnsiString line;
        // Letters cycling from A to Z make a line that is cut or shifted compare unequal at a
        // visible place.
        for (std::size_t i = 0; i < len; ++i) line += static_cast<char>('A' + i % 26);
        rows.push_back({"long line", line + "\r\nnext\r\n", {line, "next"}});
    }
    // A thousand short lines check that the order is kept and nothing is dropped across many
    // fills.
    Row many{"many lines", "", {}};
    for (int i = 0; i < 1000; ++i) {
        many.data += "n" + std::to_string(i) + "\r\n";
        many.expected.push_back("n" + std::to_string(i));
    }
    rows.push_back(many);
    return rows;
}

CASE("names through memory sources of every block size") {
    for (const Row& row : ByteRows()) {
        // Block sizes of 1, 2, 3, 7 and 127 bytes split the data at every kind of boundary.
        // SIZE_MAX is labelled 128 because the request size then limits each read.
        for (std::size_t block : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(7),
                                  std::size_t(127), SIZE_MAX}) {
            check::Current() = std::string("memory: ") + row.name + ", block " +
                               (block == SIZE_MAX ? "128" : std::to_string(block));
            MemorySource source(row.data, block);
            CHECK_EQ(Collect(source), row.expected);
            // Even when a source returns fewer bytes than asked, the reader keeps asking for full
            // 128-byte blocks.
            CHECK_EQ(source.oddRequests, 0);
            // A Ctrl-Z is never passed over, so nothing behind it is ever asked for.
            CHECK_EQ(source.readsAfterCtrlZ, 0);
        }
    }
}

CASE("names through the real file") {
    for (const Row& row : ByteRows()) {
        check::Current() = std::string("file: ") + row.name;
        WriteFile(kListFile, row.data);
        // Runs the same rows through ReadNamesFromFile, so the file path must divide names exactly
        // as the memory path does.
        CHECK_EQ(CollectFile(), row.expected);
    }
    fs::remove(kListFile);
}

CASE("Ctrl-Z stops the reading of the file") {
    // A long tail after Ctrl-Z is never taken from the source.
    MemorySource source("A\r\n\x1A" + AnsiString(100000, 'z'));
    CHECK_EQ(Collect(source), Names{"A"});
    // The first 128-byte read already contains the Ctrl-Z at byte 4, so a single call is the whole
    // reading and the 100000-byte tail is never requested.
    CHECK_EQ(source.calls, 1);
}

CASE("a source failure keeps the names before the failing line") {
    // Blocks of one byte: A B CR LF | C D (end) | (end of data test)
    struct FailRow {
        int failAt;
        Names appended;
    };
    // Read n fails in row n. Failures up to read 4 lose "AB", because its LF is only taken at read
    // 4. "CD" survives only a failure at read 8, the end test after the last line.
    const FailRow rows[] = {
        {1, {}},     {2, {}},     {3, {}},
        {4, {}},     // the LF after the CR still belongs to the first line
        {5, {"AB"}}, // end-of-data test before the second line
        {6, {"AB"}}, {7, {"AB"}}, {8, {"AB", "CD"}}, // end-of-data test after the last line
    };
    for (const FailRow& row : rows) {
        check::Current() = "source fails at read " + std::to_string(row.failAt);
        MemorySource source("AB\r\nCD", 1, row.failAt);
        Names names;
        AnsiString message;
        int code = 0;
        try {
            ReadNames(source, [&](const AnsiString& n) { names.push_back(n); });
        } catch (const EInOutError& e) {
            code = e.ErrorCode;
            message = e.Message;
        }
        CHECK_EQ(code, 32);
        CHECK_EQ(message, AnsiString("I/O ｴﾗｰ (32)"_sj));
        CHECK_EQ(names, row.appended);
        // After the failure no further read is made, so the number of calls equals the failing
        // read.
        CHECK_EQ(source.calls, row.failAt); // nothing further is read
    }
    check::Current() = "source never fails";
    MemorySource source("AB\r\nCD", 1, 9);
    CHECK_EQ(Collect(source), (Names{"AB", "CD"}));
    CHECK_EQ(source.calls, 8);
}

CASE("an append that throws ends the reading") {
    MemorySource source("A\r\nB\r\nC\r\n", 1);
    Names names;
    AnsiString message;
    CHECK_THROWS(EOutOfResources,
                 ReadNames(source,
                           [&](const AnsiString& n) {
                               if (names.size() == 1)
                                   throw EOutOfResources("行を挿入できません"_sj);
                               names.push_back(n);
                           }),
                 message);
    CHECK_EQ(message, AnsiString("行を挿入できません"_sj));
    CHECK_EQ(names, Names{"A"});
    CHECK_EQ(source.calls, 6); // up to the line end of B, and no further
}

// A list whose last line never ends, like /dev/zero or a sparse file of gigabytes.
class EndlessSource : public ByteSource {
public:
    // Hands out head first and then fills every further request with 'x'. It always returns the
    // full request, so the last line never ends.
    explicit EndlessSource(AnsiString head) : head_(std::move(head)) {}
    std::size_t Read(char* buffer, std::size_t max) override {
        std::size_t n = std::min(max, head_.size() - pos_);
        std::memcpy(buffer, head_.data() + pos_, n);
        pos_ += n;
        std::memset(buffer + n, 'x', max - n);
        return max;
    }

private:
    AnsiString head_;
    std::size_t pos_ = 0;
};

// Both ways of running out, a line too long to hold and a failing append, must surface as
// EOutOfResources with the same message and keep the two names already appended.
CASE("running out of memory keeps the names read so far") {
    for (const bool inAppend : {false, true}) {
        check::Current() = inAppend ? "no room to append a name" : "a line too long to hold";
        EndlessSource endless("A\r\nB\r\n");
        MemorySource finite("A\r\nB\r\nC\r\n");
        Names names;
        AnsiString message;
        // The limit is 1 << 20 = 1048576 bytes, which the endless line reaches long before
        // anything else.
        g_allocationLimit = 1 << 20;
        try {
            ReadNames(inAppend ? static_cast<ByteSource&>(finite) : endless,
                      [&](const AnsiString& n) {
                          if (inAppend && names.size() == 2) throw std::bad_alloc();
                          names.push_back(n);
                      });
        } catch (const EOutOfResources& e) {
            message = e.Message;
        } catch (const std::bad_alloc&) {
            // A bad_alloc that escapes unconverted is recorded under its own name, so the message
            // check below fails instead of the whole run stopping.
            message = "std::bad_alloc";
        }
        // Reset before the checks, so later code does not run under the limit.
        g_allocationLimit = 0;
        CHECK_EQ(message, AnsiString("行を挿入できません"_sj));
        CHECK_EQ(names, (Names{"A", "B"}));
    }
}

struct Failure {
    int code = 0;
    AnsiString message;
    Names appended;
};

// Captures the code, the message and any names appended before an EInOutError. If nothing is
// thrown, code stays 0.
Failure ReadFailing(const char* path) {
    Failure f;
    try {
        ReadNamesFromFile(path, [&](const AnsiString& n) { f.appended.push_back(n); });
    } catch (const EInOutError& e) {
        f.code = e.ErrorCode;
        f.message = e.Message;
    }
    return f;
}

CASE("missing file") {
    fs::remove(kListFile);
    Failure f = ReadFailing(kListFile);
    CHECK_EQ(f.code, 2);
    CHECK_EQ(f.message, AnsiString("ﾌｧｲﾙが見つかりません"_sj));
    CHECK(f.appended.empty());
    // A failed read must not leave a new, empty list file behind.
    CHECK(!fs::exists(kListFile)); // never created
}

CASE("a directory of the list file's name") {
    fs::create_directory(kListFile);
    Failure f = ReadFailing(kListFile);
    CHECK_EQ(f.code, 5);
    CHECK_EQ(f.message, AnsiString("ﾌｧｲﾙへのｱｸｾｽが拒否されました"_sj));
    CHECK(f.appended.empty());
    fs::remove(kListFile);
}

CASE("a file used as a directory") {
    WriteFile("notadir", "A\r\n");
    // A regular file used as a path component must give code 3, not the code 2 of a missing file.
    Failure f = ReadFailing("notadir/plaqo.lst");
    CHECK_EQ(f.code, 3);
    CHECK_EQ(f.message, AnsiString("不正なﾌｧｲﾙ名です"_sj));
    fs::remove("notadir");
}

#ifdef _WIN32
CASE("a list file held open for writing") {
    WriteFile(kListFile, "A\r\n");
    // Share mode 0 refuses every other opening, so the reader's own open must fail with 32.
    HANDLE writer = CreateFileA(kListFile, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(writer != INVALID_HANDLE_VALUE);
    Failure f = ReadFailing(kListFile);
    CloseHandle(writer);
    CHECK_EQ(f.code, 32);
    CHECK_EQ(f.message, AnsiString("I/O ｴﾗｰ (32)"_sj));
    CHECK(f.appended.empty());
}

CASE("others may read the list file meanwhile, but not write it") {
    WriteFile(kListFile, "A\r\n");
    TextFile file(kListFile);
    HANDLE reader = CreateFileA(kListFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(reader != INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // This writer asks to share both reading and writing; it is still refused, so TextFile grants
    // read sharing only.
    HANDLE writer = CreateFileA(kListFile, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(writer == INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    file.Close();
}

CASE("the file is released after a failure") {
    WriteFile(kListFile, "A\r\nB\r\n");
    AnsiString message;
    CHECK_THROWS(
        EOutOfResources,
        ReadNamesFromFile(kListFile, [](const AnsiString&) { throw EOutOfResources("full"); }),
        message);
    // Deleting a file fails while a handle without delete sharing is open on it.
    CHECK(DeleteFileA(kListFile));
}
#else
CASE("a file without read permission") {
    WriteFile(kListFile, "A\r\n");
    fs::permissions(kListFile, fs::perms::none);
    // The superuser passes permission checks, so the direct test runs only for an ordinary user.
    if (geteuid() != 0) {
        Failure f = ReadFailing(kListFile);
        CHECK_EQ(f.code, 5);
        CHECK_EQ(f.message, AnsiString("ﾌｧｲﾙへのｱｸｾｽが拒否されました"_sj));
        CHECK(f.appended.empty());
    } else {
        // The superuser reads anything: try it as an ordinary user in a child process.
        fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        pid_t pid = fork();
        if (pid == 0) {
            // Exit code 99 means the ids could not be dropped; the parent then skips the case
            // instead of failing it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
            Failure f = ReadFailing(kListFile);
            bool ok =
                f.code == 5 && f.message == "ﾌｧｲﾙへのｱｸｾｽが拒否されました"_sj && f.appended.empty();
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        CHECK(pid > 0 && waitpid(pid, &status, 0) == pid);
        CHECK(WIFEXITED(status));
        if (WIFEXITED(status) && WEXITSTATUS(status) == 99)
            check::Skip("could not become an ordinary user; unreadable file not tried");
        else
            CHECK_EQ(WEXITSTATUS(status), 0);
    }
    fs::remove(kListFile);
}

// Counts the entries of /proc/self/fd. The iterator's own descriptor is counted on every call
// alike, so comparisons between counts stay fair.
int OpenDescriptors() {
    int n = 0;
    for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it)
        ++n;
    return n;
}

CASE("the file is released after a failure") {
    WriteFile(kListFile, "A\r\nB\r\n");
    int before = OpenDescriptors();
    AnsiString message;
    CHECK_THROWS(
        EOutOfResources,
        ReadNamesFromFile(kListFile, [](const AnsiString&) { throw EOutOfResources("full"); }),
        message);
    // The callback threw while the file was open; the descriptor count must be back to where it
    // was.
    CHECK_EQ(OpenDescriptors(), before);
    fs::remove(kListFile);
    fs::create_directory(kListFile);
    // The open failure on a directory must not leave a descriptor open either, and neither must
    // the successful read that follows.
    ReadFailing(kListFile);
    CHECK_EQ(OpenDescriptors(), before);
    fs::remove(kListFile);
    WriteFile(kListFile, "A\r\n");
    CHECK_EQ(CollectFile(), Names{"A"});
    CHECK_EQ(OpenDescriptors(), before);
    fs::remove(kListFile);
}

CASE("only a plain file is read: pipes and devices are refused at once") {
    struct KindRow {
        const char* name;
        std::function<bool()> make;
    };
    // A FIFO without a writer would block an open for reading, /dev/zero never ends, /dev/full is
    // a device that reads as zeros too, and /dev/null is empty. All must be refused with
    // kNotAFileCode.
    const KindRow rows[] = {
        {"a FIFO without a writer", [] { return mkfifo(kListFile, 0600) == 0; }},
        {"a link to /dev/zero", [] { return symlink("/dev/zero", kListFile) == 0; }},
        {"a link to /dev/full", [] { return symlink("/dev/full", kListFile) == 0; }},
        {"a link to /dev/null", [] { return symlink("/dev/null", kListFile) == 0; }},
    };
    for (const KindRow& row : rows) {
        check::Current() = row.name;
        fs::remove(kListFile);
        CHECK(row.make());
        // In a child with an alarm: a reading that blocks or never ends fails the case
        // instead of hanging the run.
        const pid_t pid = fork();
        if (pid == 0) {
            // If the read hangs, SIGALRM ends the child by signal, so WIFEXITED fails below
            // instead of the run stalling.
            alarm(3);
            const Failure f = ReadFailing(kListFile);
            const bool ok =
                f.code == kNotAFileCode && f.message == "I/O ｴﾗｰ (1920)"_sj && f.appended.empty();
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        CHECK(pid > 0 && waitpid(pid, &status, 0) == pid);
        CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        fs::remove(kListFile);
    }
}
#endif

#ifndef _WIN32
CASE("failures of this system give the message the user sees") {
    // A name longer than the system allows and a loop of links are bad names, as on Windows.
    fs::create_symlink("loop.b", "loop.a");
    fs::create_symlink("loop.a", "loop.b");
    // 300 characters plus ".lst" exceed the length allowed for a single name on common file
    // systems.
    const std::string longName = std::string(300, 'n') + ".lst";
    for (const char* path : {longName.c_str(), "loop.a"}) {
        Failure f = ReadFailing(path);
        CHECK_EQ(f.code, 3);
        CHECK_EQ(f.message, AnsiString("不正なﾌｧｲﾙ名です"_sj));
    }
    fs::remove("loop.a");
    fs::remove("loop.b");

    // No descriptor left for the list file: in a child, limited to those already open.
    WriteFile(kListFile, "A\r\n");
    pid_t pid = fork();
    if (pid == 0) {
        // dup returns the lowest free descriptor. After closing it, a limit of that number leaves
        // no room for any new descriptor, so the open must fail with code 4.
        const int lowestFree = dup(0);
        close(lowestFree);
        rlimit lim{rlim_t(lowestFree), rlim_t(lowestFree)};
        if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(2);
        Failure f = ReadFailing(kListFile);
        _exit(f.code == 4 && f.message == "ｵｰﾌﾟﾝしたﾌｧｲﾙが多すぎます"_sj && f.appended.empty() ? 0
                                                                                               : 1);
    }
    int status = 0;
    CHECK(pid > 0 && waitpid(pid, &status, 0) == pid);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    fs::remove(kListFile);
}
#endif

// Checks the mapping of every errno from 1 to 199 through SystemErrorCode: each may give a code of
// the table only when meaningOf expects that code.
CASE("no other errno passes for a code of the message table") {
    // Only these errors mean what the table's codes say; 100, 101 and 106 come only from
    // the system itself, never from an errno that happens to have that number.
    const auto meaningOf = [](int err) {
        if (err == ENOENT) return 2;
        if (err == ENOTDIR || err == ENAMETOOLONG) return 3;
#ifdef ELOOP
        if (err == ELOOP) return 3;
#endif
        if (err == EMFILE || err == ENFILE) return 4;
        if (err == EACCES || err == EPERM || err == EISDIR) return 5;
        return 0;
    };
    for (int err = 1; err < 200; ++err) {
        check::Current() = "errno " + std::to_string(err);
        const int code = SystemErrorCode(err);
        const bool tableCode = code == 2 || code == 3 || code == 4 || code == 5 || code == 100 ||
                               code == 101 || code == 106;
        // meaningOf gives 0 for codes 100, 101 and 106, so any errno mapped to one of them fails
        // this comparison.
        CHECK_EQ(tableCode ? code : 0, meaningOf(err));
        // rfind with position 0 tests for a prefix. Codes outside the table get a message starting
        // with "I/O ", and codes in the table get their own message.
        CHECK_EQ(messages::InOutErrorMessage(code).rfind("I/O ", 0) == 0, !tableCode);
    }
}

// Runs every case inside a fresh temporary directory, so that no real list file is touched.
class TempDir {
public:
    // Picks random names until create_directory succeeds; it returns false when the name already
    // exists, so no existing directory is reused.
    TempDir() : old_(fs::current_path()) {
        std::random_device rd;
        do {
            path_ = fs::temp_directory_path() / ("plaqo-tst_ownerlist-" + std::to_string(rd()));
        } while (!fs::create_directory(path_));
        fs::current_path(path_);
    }
    ~TempDir() {
        // Leaves the directory before removing it. The error_code overload keeps remove_all from
        // throwing out of the destructor.
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(path_, ec);
    }

private:
    fs::path old_, path_;
};

} // namespace

// dir outlives RunAll, so every case runs inside the temporary directory and it is removed when
// main returns.
int main() {
    TempDir dir;
    return check::RunAll();
}
