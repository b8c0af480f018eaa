// The cost of saving the settings record, against the floor below it. The store's
// sequence is the one the plate runs when it closes (SaveSettings): open the key
// "\Software\Quillmoor\Plaqo" for writing through TRegistry, write the eleven values in
// their order, close. The floor: eleven autocommit writes of the same bytes into a fresh
// database of the store's schema, through one prepared statement.
//
//   bench_store DIR RUNS
// Prints per run:
//   first <ms>      a save into no store at all (directory, file, tables and key made)
//   store <ms>      a save over a record of which every value changes
//   unchanged <ms>  the same save again: SQLite leaves a row that would not change
//                   untouched, so nothing reaches the disk
//   raw <ms>        the floor, the same eleven values into a fresh database
// store and raw alternate in their order. Each of them also as "cpu.store <ms>" and
// "cpu.raw <ms>": the processor time alone, which the disk's waits do not blur.
#include "AnsiString.h"
#include "TRegistry.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The process's processor time so far, in milliseconds.
double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

struct Value {
    const char* name;
    bool isString;
    std::int32_t number;
    AnsiString text;
};

// The record of a plate as SaveSettings writes it: 4-byte integers and code page 932
// strings of up to 30 bytes with their NUL. The second one differs in every value.
std::vector<Value> Record(int variant) {
    return {
        {"Width", false, 365 + variant, {}},
        {"Height", false, 132 + variant, {}},
        {"Top", false, 100 + variant, {}},
        {"Left", false, 100 + variant, {}},
        {"Name", true, 0,
         variant ? "総務部 第二課 山田 太郎 主任"_sj : "総務部 第一課 佐藤 花子 主任"_sj},
        {"Font", true, 0, variant ? "ＭＳ Ｐゴシック"_sj : "ＭＳ Ｐ明朝"_sj},
        {"FColor", false, variant ? 0x000000FF : static_cast<std::int32_t>(0x8000000F), {}},
        {"FSize", false, 48 + variant, {}},
        {"BColor", false, variant ? 0x00FF0000 : static_cast<std::int32_t>(0x8000000F), {}},
        {"Tenmetu", false, variant, {}},
        {"Memo", false, 1 - variant, {}},
    };
}

void Save(const std::vector<Value>& record) {
    TRegistry reg;
    reg.OpenKey("\\Software\\Quillmoor\\Plaqo", true);
    for (const Value& v : record) {
        if (v.isString)
            reg.WriteString(v.name, v.text);
        else if (std::string(v.name) == "Tenmetu" || std::string(v.name) == "Memo")
            reg.WriteBool(v.name, v.number != 0);
        else
            reg.WriteInteger(v.name, v.number);
    }
    reg.CloseKey();
}

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database with the store's tables and the key, as an earlier save leaves it.
bool MakeFresh(const std::string& file) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              Exec(db, "CREATE TABLE keys (path TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;"
                       "CREATE TABLE vals (key TEXT NOT NULL COLLATE NOCASE,"
                       " name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL,"
                       " data BLOB NOT NULL, PRIMARY KEY (key, name)) WITHOUT ROWID;"
                       "INSERT INTO keys VALUES ('Software'), ('Software\\Quillmoor'),"
                       " ('Software\\Quillmoor\\Plaqo');");
    sqlite3_close(db);
    return ok;
}

bool RawWrites(const std::string& file, const std::vector<Value>& record) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "INSERT OR REPLACE INTO vals (key, name, type, data) "
                                 "VALUES ('Software\\Quillmoor\\Plaqo', ?1, ?2, ?3)",
                                 -1, &st, nullptr) == SQLITE_OK;
    for (const Value& v : record) {
        if (!ok) break;
        std::string data;
        if (v.isString) {
            data = v.text;
            data.push_back('\0');
        } else {
            const auto u = static_cast<std::uint32_t>(v.number);
            for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
        }
        ok = sqlite3_bind_text(st, 1, v.name, -1, SQLITE_STATIC) == SQLITE_OK &&
             sqlite3_bind_int(st, 2, v.isString ? 1 : 4) == SQLITE_OK &&
             sqlite3_bind_blob(st, 3, data.data(), static_cast<int>(data.size()),
                               SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_DONE && sqlite3_reset(st) == SQLITE_OK;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_store DIR RUNS\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int runs = std::atoi(argv[2]);
    const std::vector<Value> before = Record(0), record = Record(1);

    for (int i = 0; i < runs; ++i) {
        const std::string run = dir + "/run" + std::to_string(i);
        mkdir(run.c_str(), 0700);
        const std::string config = run + "/config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string raw = run + "/raw.db";
        if (!MakeFresh(raw)) {
            std::fprintf(stderr, "bench_store: cannot make %s\n", raw.c_str());
            return 1;
        }

        auto t0 = Clock::now();
        Save(before);
        std::printf("first %.3f\n", Ms(t0, Clock::now()));

        auto store = [&] {
            auto t = Clock::now();
            const double c = CpuMs();
            Save(record);
            std::printf("store %.3f\ncpu.store %.3f\n", Ms(t, Clock::now()), CpuMs() - c);
            t = Clock::now();
            Save(record);
            std::printf("unchanged %.3f\n", Ms(t, Clock::now()));
        };
        auto floor = [&] {
            auto t = Clock::now();
            const double c = CpuMs();
            if (!RawWrites(raw, record)) {
                std::fprintf(stderr, "bench_store: raw writes failed\n");
                std::exit(1);
            }
            std::printf("raw %.3f\ncpu.raw %.3f\n", Ms(t, Clock::now()), CpuMs() - c);
        };
        if (i % 2) {
            store();
            floor();
        } else {
            floor();
            store();
        }
    }
    return 0;
}
