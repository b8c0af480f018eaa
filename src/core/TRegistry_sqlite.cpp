#include "RegistryBackend.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Another copy of the program saving holds the write lock for a few milliseconds;
// anything longer is a store that cannot be written now.
constexpr int kBusyTimeoutMs = 2000;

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

// Creates dir and its missing parents, each private to the user.
bool MakeDirs(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirs(dir.substr(0, slash))) return false;
    if (mkdir(dir.c_str(), 0700) != 0) return errno == EEXIST;
    // The umask may have taken more than the group and other bits away.
    chmod(dir.c_str(), 0700);
    return true;
}

// Creates the database file empty (an empty file is an empty database) and private
// to the user, before SQLite would create it with its own default mode.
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
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
        key_.clear();
    }

    Status Query(const AnsiString& name, std::uint32_t* type, unsigned char* data,
                 std::size_t* size) override {
        if (!db_) return Status::Failed;
        Statement st(db_, "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2");
        if (!st || !st.BindText(1, key_) || !st.BindText(2, name)) return Status::Failed;
        int rc = st.Step();
        if (rc == SQLITE_DONE) return Status::NotFound;
        if (rc != SQLITE_ROW) return Status::Failed;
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

    bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
             std::size_t size) override {
        if (!db_) return false;
        // Autocommit: each value is a transaction of its own.
        Statement st(db_, "INSERT INTO vals (key, name, type, data) VALUES (?1, ?2, ?3, ?4) "
                          "ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, "
                          "data = excluded.data");
        // A zero-length blob needs a non-null pointer, or SQLite binds NULL.
        static const unsigned char empty = 0;
        return st && st.BindText(1, key_) && st.BindText(2, name) &&
               sqlite3_bind_int64(st.get(), 3, type) == SQLITE_OK &&
               sqlite3_bind_blob(st.get(), 4, size ? data : &empty, static_cast<int>(size),
                                 SQLITE_TRANSIENT) == SQLITE_OK &&
               st.Step() == SQLITE_DONE;
    }

private:
    bool Connect(const std::string& file, int flags) {
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            return false;
        }
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        return true;
    }

    // Never creates the file: without SQLITE_OPEN_CREATE a missing database is an error.
    bool OpenForReading(const std::string& file, const AnsiString& path) {
        if (!Connect(file, SQLITE_OPEN_READWRITE) && !Connect(file, SQLITE_OPEN_READONLY))
            return false;
        return KeyExists(path);
    }

    bool KeyExists(const AnsiString& path) {
        // The root exists as soon as the store can be read.
        Statement st(db_, path.empty() ? "SELECT 1 FROM keys LIMIT 1"
                                       : "SELECT 1 FROM keys WHERE path = ?1");
        if (!st || (!path.empty() && !st.BindText(1, path))) return false;
        int rc = st.Step();
        return rc == SQLITE_ROW || (path.empty() && rc == SQLITE_DONE);
    }

    bool OpenForWriting(const std::string& file, const AnsiString& path) {
        if (!MakeDirs(StoreDir()) || !MakeFile(file)) return false;
        if (!Connect(file, SQLITE_OPEN_READWRITE)) return false;
        // An existing key needs no write at all: a store that may be read but not
        // written then fails at its first value, as a registry key would.
        if (!path.empty() && KeyExists(path)) return true;
        return CreateKey(path);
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
        Exec("ROLLBACK");
        return false;
    }

    sqlite3* db_ = nullptr;
    AnsiString key_;
};

} // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<SqliteBackend>();
}
