// Fuzzes the reading of the settings store: any bytes as registry.db, read as a start
// reads it and then written as a save writes it. Whatever the file holds, nothing may
// crash, every failure says why (for the log), and a value written into a sound file
// reads back as written. (In a file whose
// damage SQLite does not notice, such as rows out of their index's order, a lookup may
// find another row; nothing can promise a read-back there.)

#include "Exception.h"
#include "TRegistry.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

#define REQUIRE(cond)                                                                              \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant broken: %s (line %d)\n", #cond, __LINE__);             \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

const char* const kKey = "\\Software\\Quillmoor\\Plaqo";

std::string g_file;

// A failure's cause ends in the store's own reason; ": refused" is what is left when the
// store gave none.
void RequireReason(const ERegistryException& e) {
    const std::string tail = ": refused";
    REQUIRE(e.Cause.size() > tail.size() &&
            e.Cause.compare(e.Cause.size() - tail.size(), tail.size(), tail) != 0);
}

// The file passes SQLite's own check of its tables and indexes.
bool Sound() {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(g_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(st, 0);
            ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

void Setup() {
    char dir[] = "/tmp/plaqo-fuzz-store-XXXXXX";
    REQUIRE(mkdtemp(dir));
    setenv("XDG_CONFIG_HOME", dir, 1);
    std::string sub = std::string(dir) + "/plaqo";
    REQUIRE(mkdir(sub.c_str(), 0700) == 0);
    g_file = sub + "/registry.db";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (g_file.empty()) Setup();
    for (const char* extra : {"-wal", "-shm", "-journal"}) unlink((g_file + extra).c_str());
    FILE* f = std::fopen(g_file.c_str(), "wb");
    REQUIRE(f);
    REQUIRE(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);
    const bool sound = Sound();

    {
        TRegistry reg;
        if (reg.OpenKey(kKey, false)) {
            for (const char* name : {"Width", "Height", "Top", "Left", "FColor", "FSize", "BColor",
                                     "Tenmetu", "Memo"}) {
                try {
                    reg.ReadInteger(name);
                } catch (const ERegistryException& e) {
                    RequireReason(e);
                }
            }
            for (const char* name : {"Name", "Font"}) {
                try {
                    reg.ReadString(name);
                } catch (const ERegistryException& e) {
                    RequireReason(e);
                }
            }
        }
    }
    bool written = false;
    {
        TRegistry reg;
        reg.OpenKey(kKey, true);
        try {
            reg.WriteInteger("Width", 365);
            reg.WriteString("Name", "Name");
            written = true;
        } catch (const ERegistryException& e) {
            RequireReason(e);
        }
    }
    if (written && sound) {
        TRegistry reg;
        REQUIRE(reg.OpenKey(kKey, false));
        REQUIRE(reg.ReadInteger("Width") == 365);
        REQUIRE(reg.ReadString("Name") == "Name");
    }
    return 0;
}
