// The SQLite store itself: where it lives, its layout, and how it behaves when the
// database is read-only, busy, damaged, cut off or out of space.

#include "RawStore.h"
#include "SqliteStore.h"
#include "TRegistry.h"
#include "check.h"

#include "Exception.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Joins the items with " | " between them, so {"a", "b"} gives "a | b" and an empty vector gives
// an empty string; the separator is chosen by whether the output is still empty, not by position.
std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : " | ") + s;
    return out;
}

// Layout text compared without regard to line breaks and indentation.
std::string Squeeze(const std::string& s) {
    std::string out;
    for (char c : s) {
        bool space = c == ' ' || c == '\n' || c == '\t';
        // Drops whitespace at the start and any whitespace right after a space, so each run of
        // spaces, tabs and newlines becomes one space: "a \n  b" gives "a b".
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

mode_t Mode(const std::string& path) {
    struct stat st;
    // Keeps the permission, setuid, setgid and sticky bits; a path that cannot be stat'ed gives 0,
    // so a missing file never matches a real mode.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string IntegrityCheck() {
    Db db(StoreFilePath(), SQLITE_OPEN_READONLY);
    return Join(db.Column("PRAGMA integrity_check"));
}

// How many descriptors of this process refer to the database.
int OpenDescriptors() {
    int n = 0;
    char target[4096];
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            std::string link = "/proc/self/fd/"s + e->d_name;
            // readlink does not add a terminating NUL, so only len bytes are compared; "." and
            // ".." are not links, fail with -1 and are not counted. The match is exact, so
            // StoreFilePath must be the path as the kernel reports it.
            ssize_t len = readlink(link.c_str(), target, sizeof target - 1);
            if (len > 0 && std::string(target, len) == StoreFilePath()) ++n;
        }
        closedir(d);
    }
    return n;
}

// Four values, one of them negative, that later cases expect to survive a cut-off transaction or a
// full disk.
void WriteRecordStart(TRegistry& reg) {
    reg.WriteInteger("Width", 365);
    reg.WriteInteger("Height", 132);
    reg.WriteInteger("Top", 10);
    reg.WriteInteger("Left", -500);
}

// Runs body in a child process; the child reports its own checks and gives the parent
// only its exit status (0 when all of them held).
int RunInChild(const std::function<void()>& body) {
    // Flushed before fork so text still buffered is not printed a second time by the child.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // Counts are taken in the child before body runs, so only the checks made by body decide
        // the exit status.
        int before = check::Failures();
        int skipsBefore = check::Skips();
        try {
            body();
        } catch (const std::exception& e) {
            check::Fail(__FILE__, __LINE__, "exception in child: "s + e.what());
        }
        std::fflush(stdout);
        // _exit skips stdio flushing and exit handlers inherited from the parent, hence the flush
        // just before; a failure outranks a skip.
        _exit(check::Failures() != before     ? 1
              : check::Skips() != skipsBefore ? check::kSkipStatus
                                              : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A case the child could not run is skipped here too.
    if (WIFEXITED(status) && WEXITSTATUS(status) == check::kSkipStatus) ++check::Skips();
    // The raw wait status is returned so a caller can also test for death by a signal, as the
    // cut-off case does.
    return status;
}

// <chrono> does not build with this project's execution character set.
double Now() {
    timespec ts;
    // The monotonic clock is not moved by changes to the wall clock, so the difference of two
    // calls is a true duration.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

bool ExitedCleanly(int status) {
    // A child that skipped counts as clean; one that failed, or was killed by a signal, does not.
    return WIFEXITED(status) &&
           (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == check::kSkipStatus);
}

// File modes bind everyone but root. Run as root, the child takes over the test's tree
// and becomes "nobody", so that a read-only file really is read-only to it.
bool DropRoot() {
    if (geteuid() != 0) return true;
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    // A std::function so the lambda can call itself. lchown and lstat act on a link itself rather
    // than its target, and only directories are descended into. Once ok is false, the && stops any
    // further chowns.
    std::function<bool(const std::string&)> chownTree = [&](const std::string& path) {
        if (lchown(path.c_str(), nobody, nogroup) != 0) return false;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
        DIR* d = opendir(path.c_str());
        if (!d) return false;
        bool ok = true;
        while (dirent* e = readdir(d))
            if (e->d_name != "."s && e->d_name != ".."s)
                ok = ok && chownTree(path + "/" + e->d_name);
        closedir(d);
        return ok;
    };
    // Order matters: the tree is handed over while still root, and groups and gid are changed
    // before setuid, after which the process could no longer change them.
    return chownTree(ConfigRoot()) && setgroups(0, nullptr) == 0 && setgid(nogroup) == 0 &&
           setuid(nobody) == 0;
}

} // namespace

CASE("the store is XDG_CONFIG_HOME/plaqo/registry.db, private to the user") {
    RawStore store;
    {
        TRegistry reg;
        // Opening without create must fail on an empty tree.
        CHECK(!reg.OpenKey(kTestKey, false));
    }
    // Reading a store that is not there creates nothing.
    CHECK(!Exists(StoreDirPath()));

    // With no umask at all, the modes still come out private.
    mode_t old = umask(0);
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
    }
    umask(old);
    CHECK(Exists(StoreFilePath()));
    CHECK_EQ(Mode(StoreDirPath()), mode_t(0700));
    CHECK_EQ(Mode(StoreFilePath()), mode_t(0600));
    // After the registry is destroyed, no rollback journal is left next to the database.
    CHECK(!Exists(StoreFilePath() + "-journal"));
}

CASE("without an absolute XDG_CONFIG_HOME the store is under ~/.config") {
    struct Row {
        const char* label;
        const char* xdg; // null: unset
    };
    const Row rows[] = {{"unset", nullptr}, {"empty", ""}, {"relative", "relative/config"}};
    for (const auto& row : rows) {
        RawStore store;
        // The root is taken before the variable is changed, and each row checks for the store at
        // that root's .config.
        const std::string home = ConfigRoot();
        if (row.xdg)
            setenv("XDG_CONFIG_HOME", row.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        {
            TRegistry reg;
            CHECK(reg.OpenKey(kTestKey, true));
            reg.WriteInteger("Width", 365);
        }
        // Reported by hand so the failure names the row.
        if (!Exists(home + "/.config/plaqo/registry.db"))
            check::Fail(__FILE__, __LINE__, std::string(row.label) + ": no store in ~/.config");
        // The relative value must not make a directory of that name under the root.
        CHECK(!Exists(home + "/relative"));
    }
}

CASE("the database has the documented layout and holds registry bytes") {
    RawStore store;
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
        reg.WriteString("Name", "\x87\x40\xFB\xFC\xB1");
    }
    Db db(StoreFilePath(), SQLITE_OPEN_READONLY);
    // Both sides are squeezed, so the comparison ignores how the schema text is broken into lines
    // and indented.
    CHECK_EQ(Squeeze(Join(db.Column("SELECT sql FROM sqlite_master WHERE name = 'keys'"))),
             "CREATE TABLE keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID"s);
    CHECK_EQ(Squeeze(Join(db.Column("SELECT sql FROM sqlite_master WHERE name = 'vals'"))),
             Squeeze("CREATE TABLE vals (key  TEXT NOT NULL COLLATE NOCASE,\n"
                     "                   name TEXT NOT NULL COLLATE NOCASE,\n"
                     "                   type INTEGER NOT NULL,\n"
                     "                   data BLOB NOT NULL,\n"
                     "                   PRIMARY KEY (key, name)) WITHOUT ROWID"));
    // Each ancestor of the key gets its own row, stored without the leading backslash.
    CHECK_EQ(Join(db.Column("SELECT path FROM keys ORDER BY path")),
             "Software | Software\\Quillmoor | Software\\Quillmoor\\Plaqo"s);
    // 365 is 0x16D, stored with type 4 as the four little-endian bytes 6D 01 00 00. The string is
    // stored with type 1, as its bytes plus a trailing 00.
    CHECK_EQ(Join(db.Column("SELECT key || '/' || name || '/' || type || '/' || typeof(type) || "
                            "'/' || typeof(data) || '/' || hex(data) FROM vals ORDER BY name")),
             "Software\\Quillmoor\\Plaqo/Name/1/integer/blob/8740FBFCB100 | "
             "Software\\Quillmoor\\Plaqo/Width/4/integer/blob/6D010000"s);
}

CASE("the database is released at the end, also after a failure") {
    RawStore store;
    // Stored with type 1, the type the layout case shows for a string, so reading it as an integer
    // throws.
    store.Put(kTestKeyRaw, "Width", 1, "abc\0"s);
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, false));
        CHECK(OpenDescriptors() > 0);
        std::string msg;
        CHECK_THROWS(ERegistryException, reg.ReadInteger("Width"), msg);
    }
    // Zero after the destructor, even though the key was left by way of an exception.
    CHECK_EQ(OpenDescriptors(), 0);
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Height", 1);
        // CloseKey releases the database at once, before the object is destroyed.
        reg.CloseKey();
        CHECK_EQ(OpenDescriptors(), 0);
    }
}

CASE("a read-only database file is read but never written") {
    RawStore store;
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
        reg.WriteString("Name", "abc");
    }
    // The mode is set by the parent; the child then drops root, so the mode binds it.
    chmod(StoreFilePath().c_str(), 0444);
    const std::string before = ReadFile(StoreFilePath());
    int status = RunInChild([] {
        if (!DropRoot())
            SKIP_CASE("cannot run as an unprivileged user, so file modes bind nothing");
        TRegistry r;
        CHECK(r.OpenKey(kTestKey, false));
        CHECK_EQ(r.ReadInteger("Width"), 365);
        CHECK_EQ(r.ReadString("Name"), "abc"s);
        TRegistry w;
        w.OpenKey(kTestKey, true); // the save does not look at the outcome
        std::string msg;
        CHECK_THROWS(ERegistryException, w.WriteInteger("Width", 1), msg);
        CHECK_EQ(msg, WriteFailure("Width"));
        CHECK_THROWS(ERegistryException, w.WriteString("Name", "x"), msg);
        CHECK_EQ(msg, WriteFailure("Name"));
    });
    CHECK(ExitedCleanly(status));
    // Byte for byte unchanged: the refused writes touched nothing.
    CHECK(ReadFile(StoreFilePath()) == before);
}

CASE("a read-only directory lets the store be read but not written") {
    RawStore store;
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 365);
    }
    // 0500 gives the owner read and search but no write, so no file can be created beside the
    // database.
    chmod(StoreDirPath().c_str(), 0500);
    const std::string before = ReadFile(StoreFilePath());
    int status = RunInChild([] {
        if (!DropRoot())
            SKIP_CASE("cannot run as an unprivileged user, so file modes bind nothing");
        TRegistry r;
        CHECK(r.OpenKey(kTestKey, false));
        CHECK_EQ(r.ReadInteger("Width"), 365);
        TRegistry w;
        w.OpenKey(kTestKey, true);
        std::string msg;
        CHECK_THROWS(ERegistryException, w.WriteInteger("Width", 1), msg);
        CHECK_EQ(msg, WriteFailure("Width"));
        // A key that is not there yet cannot be made either.
        TRegistry w2;
        // A missing key fails at OpenKey itself, since creating it is a write.
        CHECK(!w2.OpenKey("\\Software\\Quillmoor\\Other", true));
    });
    CHECK(ExitedCleanly(status));
    CHECK(ReadFile(StoreFilePath()) == before);
}

CASE("a busy database is waited for, then the write fails") {
    RawStore store;
    {
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, true));
        reg.WriteInteger("Width", 1);
    }
    Db other(StoreFilePath(), SQLITE_OPEN_READWRITE);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, and it is held until the COMMIT below;
    // readers are still let in.
    CHECK_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        // Another copy saving does not hold up a reader.
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, false));
        CHECK_EQ(reg.ReadInteger("Width"), 1);
    }
    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, true));
    const double start = Now();
    std::string msg;
    CHECK_THROWS(ERegistryException, reg.WriteInteger("Width", 2), msg);
    CHECK_EQ(msg, WriteFailure("Width"));
    // The wait is only printed, not checked.
    std::printf("INFO a write to a busy store failed after %.0f ms\n", (Now() - start) * 1000);

    // A key that must first be created is refused the same way.
    TRegistry creator;
    CHECK(!creator.OpenKey("\\Software\\Quillmoor\\Other", true));
    // The write after the refused create still throws, with the same message.
    CHECK_THROWS(ERegistryException, creator.WriteInteger("Width", 2), msg);
    CHECK_EQ(msg, WriteFailure("Width"));

    // Once the other copy is done, the same object writes again.
    CHECK_EQ(other.Exec("COMMIT"), SQLITE_OK);
    // No reopen is needed; the same object succeeds once the lock is gone.
    reg.WriteInteger("Width", 3);
    CHECK_EQ(store.Get(kTestKeyRaw, "Width").data, Le32(3));
    // The refused key was never created later on.
    CHECK(!store.KeyExists("Software\\Quillmoor\\Other"));
}

CASE("a damaged database is neither read nor overwritten") {
    struct Row {
        const char* label;
        std::function<void()> damage;
    };
    const Row rows[] = {
        {"not a database",
         [] {
             std::string junk;
             while (junk.size() < 8192) junk += "this is not an SQLite database\n";
             WriteFile(StoreFilePath(), junk);
         }},
        {"first page overwritten",
         [] {
             std::string db = ReadFile(StoreFilePath());
             // The first 100 bytes, SQLite's file header, are kept, and the rest of the first 4096
             // are overwritten with 0xA5.
             for (std::size_t i = 100; i < 4096 && i < db.size(); ++i) db[i] = '\xA5';
             WriteFile(StoreFilePath(), db);
         }},
        {"value table of another layout",
         [] {
             Db db(StoreFilePath(), SQLITE_OPEN_READWRITE);
             db.Exec("DROP TABLE vals");
             // The table keeps its name but takes a different layout.
             db.Exec("CREATE TABLE vals (x)");
         }},
    };
    for (const auto& row : rows) {
        RawStore store;
        {
            TRegistry reg;
            CHECK(reg.OpenKey(kTestKey, true));
            reg.WriteInteger("Width", 365);
        }
        row.damage();
        const std::string before = ReadFile(StoreFilePath());
        TRegistry r;
        bool opened = r.OpenKey(kTestKey, false);
        std::string msg;
        // With the keys table intact the key may open, but reading a value must still fail.
        if (opened) {
            // The key row may still be there; its values cannot be.
            CHECK_THROWS(ERegistryException, r.ReadInteger("Width"), msg);
            CHECK_EQ(msg, ReadFailure("Width"));
        }
        TRegistry w;
        // The result is ignored; what counts is that the write after it throws and leaves the file
        // alone.
        w.OpenKey(kTestKey, true);
        CHECK_THROWS(ERegistryException, w.WriteInteger("Width", 1), msg);
        if (msg != WriteFailure("Width"))
            check::Fail(__FILE__, __LINE__, std::string(row.label) + ": " + check::Show(msg));
        w.CloseKey();
        if (ReadFile(StoreFilePath()) != before)
            check::Fail(__FILE__, __LINE__, std::string(row.label) + ": the file was changed");
    }
}

CASE("a sequence of writes cut off keeps the values before the cut") {
    RawStore store;
    int status = RunInChild([] {
        TRegistry reg;
        reg.OpenKey(kTestKey, true);
        WriteRecordStart(reg);
        // Another writer dies in the middle of a transaction so large that part of it
        // has already reached the database file.
        Db raw(StoreFilePath(), SQLITE_OPEN_READWRITE);
        // A cache of 10 pages forces changed pages to spill into the database file before any
        // commit.
        raw.Exec("PRAGMA cache_size = 10");
        raw.Exec("BEGIN");
        raw.Exec("UPDATE vals SET data = x'00000000'");
        // 2000 rows of 1000 bytes each, far beyond 10 pages, so part of the transaction is already
        // in the file.
        raw.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO vals SELECT 'Software\\Quillmoor\\Plaqo', 'Junk' || i, 1, "
                 "zeroblob(1000) FROM n");
        std::printf("INFO cut off with the database file at %zu bytes\n",
                    ReadFile(StoreFilePath()).size());
        std::fflush(stdout);
        // SIGKILL allows no cleanup or rollback, so the next open finds the transaction half done
        // in the file.
        kill(getpid(), SIGKILL);
    });
    // The raw status shows the child died of SIGKILL rather than exiting.
    CHECK(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    TRegistry reg;
    CHECK(reg.OpenKey(kTestKey, false));
    CHECK_EQ(reg.ReadInteger("Width"), 365);
    CHECK_EQ(reg.ReadInteger("Height"), 132);
    CHECK_EQ(reg.ReadInteger("Top"), 10);
    CHECK_EQ(reg.ReadInteger("Left"), -500);
    // Names that were never stored read back as empty strings, while a missing integer throws.
    CHECK_EQ(reg.ReadString("Name"), ""s);
    CHECK_EQ(reg.ReadString("Junk1"), ""s);
    std::string msg;
    CHECK_THROWS(ERegistryException, reg.ReadInteger("FColor"), msg);
    CHECK_EQ(msg, ReadFailure("FColor"));
    reg.CloseKey();
    // After the interrupted transaction is undone, the file passes the integrity check.
    CHECK_EQ(IntegrityCheck(), "ok"s);
}

CASE("a full disk fails the write and keeps what was stored") {
    RawStore store;
    const std::string dir = ConfigRoot();
    // dir is captured by value for use in the child.
    int status = RunInChild([dir] {
        // A tiny file system of its own where mounting is allowed; else a limit on the
        // size of any file this process writes, which fails the write the same way.
        if (unshare(CLONE_NEWNS) == 0 &&
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0) {
            std::printf("INFO full disk: a 64 KiB tmpfs\n");
        } else {
            // Ignored so that going over the size limit fails the write instead of killing the
            // process.
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{64 * 1024, 64 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) SKIP_CASE("no way to run out of space here");
            std::printf("INFO full disk: no mount allowed, a 64 KiB file size limit instead\n");
        }
        {
            TRegistry reg;
            CHECK(reg.OpenKey(kTestKey, true));
            WriteRecordStart(reg);
            std::string msg;
            // 1 << 20 is 1048576 bytes, far past 64 KiB.
            CHECK_THROWS(ERegistryException, reg.WriteString("Name", std::string(1 << 20, 'N')),
                         msg);
            CHECK_EQ(msg, WriteFailure("Name"));
        }
        TRegistry reg;
        CHECK(reg.OpenKey(kTestKey, false));
        CHECK_EQ(reg.ReadInteger("Width"), 365);
        CHECK_EQ(reg.ReadInteger("Left"), -500);
        // The failed value is not stored, and the four values written before it remain.
        CHECK_EQ(reg.ReadString("Name"), ""s);
        reg.CloseKey();
        CHECK_EQ(IntegrityCheck(), "ok"s);
    });
    CHECK(ExitedCleanly(status));
}
