#include "NetworkFileSystem.h"
#include "RegistryBackend.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Another copy of the program saving holds the write lock for a few milliseconds;
// anything longer is a store that cannot be written now.
constexpr auto kWriteWait = std::chrono::milliseconds(2000);
// A reader waits for a writer, as the registry serialises them; only a store held far
// longer than any save fails the reading.
constexpr auto kReadWait = std::chrono::seconds(60);

// Kept as written here, so that any SQLite client sees the layout it expects.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS vals (key  TEXT NOT NULL COLLATE NOCASE,\n"
    "                   name TEXT NOT NULL COLLATE NOCASE,\n"
    "                   type INTEGER NOT NULL,\n"
    "                   data BLOB NOT NULL,\n"
    "                   PRIMARY KEY (key, name)) WITHOUT ROWID;";

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string StoreDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.config";
    return base + "/plaqo";
}

std::string StoreFile() { return StoreDir() + "/registry.db"; }

// Takes the group's and others' bits away from a store that has them: the settings are
// the user's alone. The owner's own bits stay, so a store made read-only stays so.
void Tighten(const std::string& path, bool directory) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return;
    if (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return;
    if (st.st_mode & 077) chmod(path.c_str(), st.st_mode & 0700);
}

// Creates dir and its missing parents, each private to the user.
// On failure errno says why.
bool MakeDirs(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
    if (mkdir(dir.c_str(), 0700) != 0) return errno == EEXIST;
    // The umask may have taken more than the group and other bits away.
    chmod(dir.c_str(), 0700);
    return true;
}

// Creates the database file empty (an empty file is an empty database) and private
// to the user, before SQLite would create it with its own default mode. On failure errno
// says why.
bool MakeFile(const std::string& file) {
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    fchmod(fd, 0600);
    close(fd);
    return true;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }
    bool BindText(int i, const std::string& s) {
        return sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int Step() { return sqlite3_step(stmt_); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class SqliteBackend : public TRegistry::Backend {
public:
    ~SqliteBackend() override { Close(); }

    bool Open(const AnsiString& path, bool create) override {
        Close();
        failure_.clear();
        const std::string file = StoreFile();
        bool ok = create ? OpenForWriting(file, path) : OpenForReading(file, path);
        if (!ok) {
            Close();
            return false;
        }
        key_ = path;
        return true;
    }

    void Close() override {
        Rollback();
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        key_.clear();
    }

    Status Query(const AnsiString& name, std::uint32_t* type, unsigned char* data,
                 std::size_t* size) override {
        if (!db_) return Status::Failed;
        deadline_ = Clock::now() + kReadWait;
        Statement st(db_, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        if (!st || !st.BindText(1, key_) || !st.BindText(2, name)) return Failed("reading");
        int rc = st.Step();
        if (rc == SQLITE_DONE) return Status::NotFound;
        if (rc != SQLITE_ROW) return Failed("reading");
        // Types the registry does not know are kept as they are, cut to its 32 bits.
        *type = static_cast<std::uint32_t>(sqlite3_column_int64(st.get(), 0));
        const void* blob = sqlite3_column_blob(st.get(), 1);
        auto len = static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 1));
        if (!data) {
            *size = len;
            return Status::Ok;
        }
        std::size_t room = *size;
        *size = len;
        if (len > room) return Status::MoreData;
        for (std::size_t i = 0; i < len; ++i) data[i] = static_cast<const unsigned char*>(blob)[i];
        return Status::Ok;
    }

    bool HasTransactions() const override { return true; }

    // One wait for a busy store, here; the writes and the commit then find it theirs.
    bool Begin() override {
        if (!db_ || inTransaction_) return false;
        deadline_ = Clock::now() + kWriteWait;
        inTransaction_ = Exec("BEGIN IMMEDIATE");
        if (!inTransaction_) Failed("beginning the save");
        return inTransaction_;
    }

    bool Commit() override {
        if (!inTransaction_) return false;
        deadline_ = Clock::now() + kWriteWait;
        if (!Exec("COMMIT")) {
            Failed("committing the save");
            return false;
        }
        inTransaction_ = false;
        return true;
    }

    void Rollback() override {
        if (!inTransaction_) return;
        inTransaction_ = false;
        // A failure of the disk may have rolled it back already.
        if (sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
    }

    bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
             std::size_t size) override {
        if (!db_) return false;
        deadline_ = Clock::now() + kWriteWait;
        // Outside a transaction each value is one of its own. The old row is deleted
        // first, so that even an unchanged value is really written: a store that cannot be
        // written fails here, as the registry would, rather than pass for saved.
        const bool own = !inTransaction_;
        if (own && !Exec("BEGIN IMMEDIATE")) {
            Failed("beginning the write");
            return false;
        }
        Statement del(db_, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        Statement ins(db_, "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4)");
        // A zero-length blob needs a non-null pointer, or SQLite binds NULL.
        static const unsigned char empty = 0;
        const bool ok = del && del.BindText(1, key_) && del.BindText(2, name) &&
                        del.Step() == SQLITE_DONE && ins && ins.BindText(1, key_) &&
                        ins.BindText(2, name) &&
                        sqlite3_bind_int64(ins.get(), 3, type) == SQLITE_OK &&
                        sqlite3_bind_blob(ins.get(), 4, size ? data : &empty,
                                          static_cast<int>(size), SQLITE_TRANSIENT) == SQLITE_OK &&
                        ins.Step() == SQLITE_DONE;
        if (!own) {
            if (ok && sqlite3_get_autocommit(db_) == 0) return true;
            Failed(ok ? "writing (the save was rolled back)" : "writing");
            return false;
        }
        if (ok && Exec("COMMIT")) return true;
        Failed("writing");
        Exec("ROLLBACK");
        return false;
    }

    bool Remove(const AnsiString& name) override {
        if (!db_) return false;
        deadline_ = Clock::now() + kWriteWait;
        Statement del(db_, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        if (del && del.BindText(1, key_) && del.BindText(2, name) && del.Step() == SQLITE_DONE)
            return true;
        Failed("removing");
        return false;
    }

    AnsiString Place() const override { return StoreFile(); }
    AnsiString LastFailure() const override { return failure_; }

private:
    enum class Found { Yes, No, Busy };
    enum class Kind { Ours, Foreign, Busy, Unreadable };

    // SQLite's own words for what it last refused, its extended code, and the system's
    // error behind it when there is one.
    Status Failed(const char* doing) {
        failure_ = doing;
        if (!db_) return Status::Failed;
        failure_ += std::string(": ") + sqlite3_errmsg(db_) + " (SQLite " +
                    std::to_string(sqlite3_extended_errcode(db_));
        if (const int err = sqlite3_system_errno(db_))
            failure_ += std::string(", ") + std::strerror(err);
        failure_ += ')';
        return Status::Failed;
    }

    void FailedSystem(const std::string& what, int err) {
        failure_ = what + ": " + std::strerror(err);
    }

    // Waits for a busy store until the deadline of the running operation.
    static int OnBusy(void* self, int) {
        if (Clock::now() >= static_cast<SqliteBackend*>(self)->deadline_) return 0;
        sqlite3_sleep(10);
        return 1;
    }

    // A link or a directory in the store's place is never followed or written into.
    bool Connect(const std::string& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW, nullptr) !=
            SQLITE_OK) {
            Failed("opening");
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return false;
        }
        sqlite3_busy_handler(db_, OnBusy, this);
        return true;
    }

    void Disconnect() {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    // Ours: empty (a new store), or only the two tables, laid out as the program lays them
    // out. Anything else is some other program's database and is left alone.
    Kind IsOurs() {
        Statement st(db_, "SELECT type, name FROM sqlite_master");
        if (!st) {
            Failed("reading its layout");
            return sqlite3_errcode(db_) == SQLITE_BUSY ? Kind::Busy : Kind::Unreadable;
        }
        int rc;
        while ((rc = st.Step()) == SQLITE_ROW) {
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
            const std::string k = kind ? kind : "", n = name ? name : "";
            if (k != "table" || (n != "keys" && n != "vals") || !HasLayout(n)) {
                failure_ =
                    "not this program's store: it holds " + k + " '" + n + "', so it is left alone";
                return Kind::Foreign;
            }
        }
        if (rc == SQLITE_DONE) return Kind::Ours;
        Failed("reading its layout");
        return rc == SQLITE_BUSY ? Kind::Busy : Kind::Unreadable;
    }

    // The columns of a table, each with its declared type, NOT NULL, key position and
    // collation, as the schema gives them.
    bool HasLayout(const std::string& table) {
        struct Column {
            const char* name;
            const char* type;
            bool notNull;
            int pk;
        };
        static const Column keys[] = {{"path", "TEXT", true, 1}};
        static const Column vals[] = {{"key", "TEXT", true, 1},
                                      {"name", "TEXT", true, 2},
                                      {"type", "INTEGER", true, 0},
                                      {"data", "BLOB", true, 0}};
        const Column* want = table == "keys" ? keys : vals;
        const int count = table == "keys" ? 1 : 4;
        Statement st(db_, table == "keys" ? "PRAGMA table_info(keys)" : "PRAGMA table_info(vals)");
        if (!st) return false;
        int i = 0;
        while (st.Step() == SQLITE_ROW) {
            if (i == count) return false;
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2));
            if (!name || !type || sqlite3_stricmp(name, want[i].name) != 0 ||
                sqlite3_stricmp(type, want[i].type) != 0 ||
                (sqlite3_column_int(st.get(), 3) != 0) != want[i].notNull ||
                sqlite3_column_int(st.get(), 5) != want[i].pk)
                return false;
            ++i;
        }
        return i == count;
    }

    // Never creates the file: without SQLITE_OPEN_CREATE a missing database is an error.
    // A store in the write-ahead log mode in a directory the user may not write can only
    // be read as unchanging; that is the last way tried.
    bool OpenForReading(const std::string& file, const AnsiString& path) {
        Tighten(StoreDir(), true);
        Tighten(file, false);
        const std::string immutable = "file:" + UriPath(file) + "?immutable=1";
        const std::pair<const std::string*, int> ways[] = {
            {&file, SQLITE_OPEN_READWRITE},
            {&file, SQLITE_OPEN_READONLY},
            {&immutable, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
        };
        for (const auto& [name, flags] : ways) {
            deadline_ = Clock::now() + kReadWait;
            if (!Connect(*name, flags)) continue;
            switch (IsOurs()) {
            case Kind::Ours:
                switch (KeyExists(path)) {
                case Found::Yes:
                    return true;
                case Found::No:
                    return false;
                case Found::Busy:
                    break;
                }
                [[fallthrough]];
            case Kind::Busy:
                // Held past the wait: the key opens, and its first value fails to read.
                Disconnect();
                return true;
            case Kind::Foreign:
                return false;
            case Kind::Unreadable:
                Disconnect();
                continue;
            }
        }
        return false;
    }

    static std::string UriPath(const std::string& file) {
        std::string out;
        for (unsigned char c : file) {
            if (c == '%' || c == '?' || c == '#' || c < 0x20) {
                static const char hex[] = "0123456789ABCDEF";
                out += '%';
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    }

    Found KeyExists(const AnsiString& path) {
        // The root exists as soon as the store can be read.
        Statement st(db_, path.empty() ? "SELECT 1 FROM keys LIMIT 1"
                                       : "SELECT 1 FROM keys WHERE path = ?1");
        if (!st || (!path.empty() && !st.BindText(1, path))) {
            Failed("looking for the key");
            return sqlite3_errcode(db_) == SQLITE_BUSY ? Found::Busy : Found::No;
        }
        int rc = st.Step();
        if (rc == SQLITE_ROW || (path.empty() && rc == SQLITE_DONE)) return Found::Yes;
        if (rc == SQLITE_DONE)
            failure_ = "no such key";
        else
            Failed("looking for the key");
        return rc == SQLITE_BUSY ? Found::Busy : Found::No;
    }

    // One wait for a busy store in all: a store still busy after it fails at the first
    // value.
    bool OpenForWriting(const std::string& file, const AnsiString& path) {
        deadline_ = Clock::now() + kWriteWait;
        if (!MakeDirs(StoreDir())) {
            FailedSystem("making " + StoreDir(), errno);
            return false;
        }
        Tighten(StoreDir(), true);
        if (!MakeFile(file)) {
            FailedSystem("making the file", errno);
            return false;
        }
        Tighten(file, false);
        if (!Connect(file, SQLITE_OPEN_READWRITE)) return false;
        if (IsOurs() != Kind::Ours) return false;
        UseWriteAheadLog();
        switch (KeyExists(path)) {
        case Found::Yes:
            // A store that may be read but not written then fails at its first value,
            // as a registry key would.
            return true;
        case Found::Busy:
            return false;
        case Found::No:
            return CreateKey(path);
        }
        return false;
    }

    // With the write-ahead log, a writer never keeps a reader out; the mode is kept in
    // the file. Tried without waiting: a store that is busy now keeps its journal until
    // a later save, and one whose directory is read-only or on a network file system
    // keeps the rollback journal for good.
    void UseWriteAheadLog() {
        const auto deadline = deadline_;
        deadline_ = Clock::now();
        // A store moved onto a network file system goes back to the rollback journal.
        Exec(OnNetworkFileSystem(StoreDir()) ? "PRAGMA journal_mode=DELETE"
                                             : "PRAGMA journal_mode=WAL");
        deadline_ = deadline;
    }

    bool Exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The tables, the key and each missing parent, all or nothing.
    bool CreateKey(const AnsiString& path) {
        if (!Exec("BEGIN IMMEDIATE")) return false;
        bool ok = Exec(kSchema);
        if (ok && !path.empty()) {
            Statement st(db_, "INSERT OR IGNORE INTO keys (path) VALUES (?1)");
            ok = static_cast<bool>(st);
            for (std::size_t end = 0; ok && end != AnsiString::npos;) {
                end = path.find('\\', end + 1);
                ok = st.BindText(1, path.substr(0, end)) && st.Step() == SQLITE_DONE &&
                     sqlite3_reset(st.get()) == SQLITE_OK;
            }
        }
        if (ok && Exec("COMMIT")) return true;
        Failed("making the key");
        Exec("ROLLBACK");
        return false;
    }

    sqlite3* db_ = nullptr;
    bool inTransaction_ = false;
    AnsiString key_;
    Clock::time_point deadline_;
    AnsiString failure_;
};

} // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<SqliteBackend>();
}
