/*
 * Implements RawStore and the SqliteStore.h helpers on Linux by opening the SQLite database under
 * the case's configuration root directly. The default constructor makes a fresh temporary
 * directory, records it as the process-wide root and points XDG_CONFIG_HOME and HOME at it; only
 * such an owned store deletes the tree again in its destructor. Put, Get, KeyExists and Values
 * each open their own connection on StoreFilePath, so a RawStore holds no handle between calls.
 * Put writes its own copy of the schema and registers every prefix of the key path as a key before
 * storing the value. The readers give empty results while the database file does not exist yet.
 */
#include "RawStore.h"

#include "SqliteStore.h"
#include "check.h"

#include <cstdlib>
#include <ftw.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// kTestParent and kTestTop are the prefixes that Put registers as keys whenever it stores anything
// under kTestKeyRaw, so KeyExists finds all three afterwards.
const char* const kTestKey = "\\Software\\Quillmoor\\Plaqo";
const char* const kTestKeyRaw = "Software\\Quillmoor\\Plaqo";
const char* const kTestParent = "Software\\Quillmoor";
const char* const kTestTop = "Software";

namespace {

// A function-local static shared by RawStore and the free path helpers; the most recently
// constructed RawStore sets it, so with two live stores both use the later one's root.
std::string& CurrentRoot() {
    static std::string root;
    return root;
}

// Cases leave read-only directories behind; their owner may open them again first.
int OpenUp(const char* path, const struct stat* st, int, struct FTW*) {
    // Directories get owner read, write and search so that the second walk can list and empty
    // them. Without FTW_DEPTH a directory is visited before its contents, so it is opened up
    // before nftw tries to read it.
    if (S_ISDIR(st->st_mode)) chmod(path, 0700);
    return 0;
}

// Called bottom-up (FTW_DEPTH), so each directory is already empty when remove reaches it. A
// non-zero return stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// The schema a reader of the store expects, written here on its own so that the test
// does not take it from the code under test.
constexpr const char* kDdl =
    "CREATE TABLE IF NOT EXISTS keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS vals (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
    "COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY (key, name)) "
    "WITHOUT ROWID;";

} // namespace

std::string ConfigRoot() { return CurrentRoot(); }
// For a root of /tmp/tst_registry.ab12CD the directory is /tmp/tst_registry.ab12CD/plaqo and the
// database is /tmp/tst_registry.ab12CD/plaqo/registry.db.
std::string StoreDirPath() { return CurrentRoot() + "/plaqo"; }
std::string StoreFilePath() { return StoreDirPath() + "/registry.db"; }

// SQLite can hand back a handle even when the open fails, so the message is copied out of it
// before the handle is closed and the error thrown.
Db::Db(const std::string& file, int flags) {
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_close_v2(db_);
        throw std::runtime_error("cannot open " + file + ": " + msg);
    }
}
Db::~Db() { sqlite3_close_v2(db_); }

// Returns SQLite's result code and throws nothing, so a caller that needs the outcome compares it
// with SQLITE_OK itself.
int Db::Exec(const std::string& sql) {
    return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

// The column is read as a blob so text and binary values come back byte for byte, embedded NULs
// included. The loop stops at the first result that is not a row, so an error partway through
// yields the rows read until then.
std::vector<std::string> Db::Column(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const void* p = sqlite3_column_blob(st, 0);
        out.emplace_back(static_cast<const char*>(p), sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return out;
}

// A file that cannot be opened reads as an empty string instead of throwing; the content is
// gathered in 4096-byte chunks until fread returns 0.
std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// Creates or truncates the file; only a failed open throws.
void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow a symbolic link, so a dangling link still counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

RawStore::RawStore() {
    std::string tmpl = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    tmpl += "/tst_registry.XXXXXX";
    // mkdtemp replaces the six X's in place, which is why the template lives in a mutable
    // std::string; the directory it makes is owner-only. TMPDIR is used when set, otherwise /tmp.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    CurrentRoot() = tmpl;
    // The last argument 1 replaces any value inherited from the caller's environment, for the rest
    // of the process.
    setenv("XDG_CONFIG_HOME", tmpl.c_str(), 1);
    // A store that ignored XDG_CONFIG_HOME would still stay inside the temporary tree.
    setenv("HOME", tmpl.c_str(), 1);
}

// An in-place store only redirects the path helpers to an existing root; it sets no environment
// variable, and owned_ false makes the destructor delete nothing.
RawStore::RawStore(const InPlace& place) : owned_(false) { CurrentRoot() = place.configRoot; }

RawStore::~RawStore() {
    if (!owned_) return;
    // Two walks are needed: the first opens up directories a case left read-only, the second
    // deletes bottom-up. FTW_PHYS keeps both from following symbolic links out of the tree; at
    // most 16 directory descriptors are held at once.
    nftw(CurrentRoot().c_str(), OpenUp, 16, FTW_PHYS);
    nftw(CurrentRoot().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

void RawStore::Put(const std::string& key, const std::string& name, std::uint32_t type,
                   const std::string& data) {
    // The result is ignored, so an existing directory is fine; when a file blocks the path (see
    // BlockKeyCreation) the Db constructor below throws instead.
    mkdir(StoreDirPath().c_str(), 0700);
    Db db(StoreFilePath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Setting up a case needs no durability.
    db.Exec("PRAGMA synchronous = OFF");
    // Every Put runs the schema with IF NOT EXISTS, so the first one builds the tables and later
    // ones change nothing. The NOCASE collations make lookups by key and name ignore case.
    db.Exec(kDdl);
    sqlite3_stmt* st = nullptr;
    // Registers each prefix ending before a backslash, then the whole path. For
    // "Software\Quillmoor\Plaqo": the search from 1 finds 8, giving "Software"; from 9 it finds
    // 18, giving "Software\Quillmoor"; then npos, and substr(0, npos) is the whole key. Starting
    // at end + 1 skips the backslash just found. INSERT OR IGNORE leaves keys that already exist.
    for (std::size_t end = 0; end != std::string::npos;) {
        end = key.find('\\', end + 1);
        sqlite3_prepare_v2(db.get(), "INSERT OR IGNORE INTO keys VALUES (?1)", -1, &st, nullptr);
        std::string k = key.substr(0, end);
        sqlite3_bind_text(st, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    // OR REPLACE overwrites the row with the same key and name, compared without case, whatever
    // type that row held before.
    sqlite3_prepare_v2(db.get(), "INSERT OR REPLACE INTO vals VALUES (?1, ?2, ?3, ?4)", -1, &st,
                       nullptr);
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    // Bound as 64-bit so every 32-bit type number is stored without turning negative.
    sqlite3_bind_int64(st, 3, type);
    // A null pointer would bind SQL NULL, which the NOT NULL data column rejects, so empty data is
    // bound as a zero-length blob through a non-null pointer.
    sqlite3_bind_blob(st, 4, data.empty() ? "" : data.data(), int(data.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // Any result other than SQLITE_DONE, a locked database for example, throws with the value's
    // name.
    if (rc != SQLITE_DONE) throw std::runtime_error("cannot store " + name);
}

RawStore::Value RawStore::Get(const std::string& key, const std::string& name) const {
    Value v;
    // A store never written reads as absent; checking first keeps the read-only open, which cannot
    // create the file, from throwing.
    if (!Exists(StoreFilePath())) return v;
    Db db(StoreFilePath(), SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    // A database without the vals table fails to prepare and likewise reads as absent.
    if (sqlite3_prepare_v2(db.get(), "SELECT type, data FROM vals WHERE key = ?1 AND name = ?2", -1,
                           &st, nullptr) != SQLITE_OK)
        return v;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
        v.present = true;
        v.type = std::uint32_t(sqlite3_column_int64(st, 0));
        const void* p = sqlite3_column_blob(st, 1);
        // Read as a blob, so a string value keeps the NUL it was stored with: "365\0" comes back
        // as 4 bytes.
        v.data.assign(static_cast<const char*>(p), sqlite3_column_bytes(st, 1));
    }
    sqlite3_finalize(st);
    return v;
}

bool RawStore::KeyExists(const std::string& key) const {
    if (!Exists(StoreFilePath())) return false;
    Db db(StoreFilePath(), SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT 1 FROM keys WHERE path = ?1", -1, &st, nullptr) !=
        SQLITE_OK)
        return false;
    sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    // The match is exact apart from case: "Software\Quillmoor" does not match a stored
    // "Software\Quillmoor\Plaqo".
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
}

std::map<std::string, RawStore::Value> RawStore::Values(const std::string& key, bool wait) const {
    std::map<std::string, Value> out;
    if (!Exists(StoreFilePath())) return out;
    sqlite3* db = nullptr;
    // A store in the write-ahead log mode in a read-only directory, or one held by a writer
    // that is not waited for, can only be read as unchanging.
    int rc = sqlite3_open_v2(StoreFilePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A read-only open can succeed and still fail its first query; probing sqlite_master finds
    // that before the real statement, and the file is reopened with immutable=1, under which
    // SQLite takes no locks.
    if (rc == SQLITE_OK &&
        sqlite3_exec(db, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        rc = sqlite3_open_v2(("file:" + StoreFilePath() + "?immutable=1").c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    sqlite3_stmt* st = nullptr;
    // With wait false a locked store makes the first step return busy at once, and the loop ends
    // with whatever rows it has, possibly none; with wait true it retries for up to 10000 ms.
    if (rc == SQLITE_OK) sqlite3_busy_timeout(db, wait ? 10000 : 0);
    if (rc == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT name, type, data FROM vals WHERE key = ?1", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The map compares names with case, but the (key, name) primary key already allows at
            // most one row per name ignoring case.
            Value& v = out[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))];
            v.present = true;
            v.type = std::uint32_t(sqlite3_column_int64(st, 1));
            const void* p = sqlite3_column_blob(st, 2);
            v.data.assign(static_cast<const char*>(p), sqlite3_column_bytes(st, 2));
        }
    }
    // Both calls accept a null pointer, so this cleanup serves every path, including a failed open
    // or prepare.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Always returns true here, so the blocking cases run on Linux. It must come before any Put: once
// the directory exists, WriteFile cannot open it as a file and throws.
bool RawStore::BlockKeyCreation() {
    // A file where the store's directory belongs: neither it nor the database can be
    // made, whoever runs the test.
    WriteFile(StoreDirPath(), "not a directory");
    return true;
}
