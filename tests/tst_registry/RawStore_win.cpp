/*
 * Implements RawStore on Windows with the ANSI registry functions under HKEY_CURRENT_USER. An
 * owned store deletes the whole test parent tree on construction and again on destruction, so
 * every case starts and ends without it, while an in-place store touches nothing. Put creates the
 * key path in one call; Get and Values query each value twice, first for its size and then for its
 * bytes. KeyExists and BlockKeyCreation hand their work to the userkeys helpers.
 */
#include "RawStore.h"

#include "UserKeys.h"

#include <stdexcept>
#include <vector>
#include <windows.h>

// The key lies under a parent used only by tests, which Clear deletes with everything beneath it;
// kTestTop itself is never deleted.
const char* const kTestKey = "\\Software\\QuillmoorTest\\Plaqo";
const char* const kTestKeyRaw = "Software\\QuillmoorTest\\Plaqo";
const char* const kTestParent = "Software\\QuillmoorTest";
const char* const kTestTop = "Software";

namespace {

// The result is ignored, so a tree that is already missing is not an error.
void Clear() { RegDeleteTreeA(HKEY_CURRENT_USER, kTestParent); }

} // namespace

RawStore::RawStore() { Clear(); }

RawStore::RawStore(const InPlace&) : owned_(false) {}

RawStore::~RawStore() {
    if (owned_) Clear();
}

void RawStore::Put(const std::string& key, const std::string& name, std::uint32_t type,
                   const std::string& data) {
    HKEY k = nullptr;
    // RegCreateKeyExA creates every missing key along the path in one call, so the parents exist
    // afterwards, as with the SQLite prefix walk.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot create " + key);
    // The data goes in with its exact length and no NUL is added, so a string value ends in NUL
    // only if data includes one.
    LONG rc = RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             DWORD(data.size()));
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) throw std::runtime_error("cannot store " + name);
}

RawStore::Value RawStore::Get(const std::string& key, const std::string& name) const {
    Value v;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return v;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(k, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        // One spare byte beyond the reported size; v.data takes the size the second query returns,
        // so the spare byte never appears. If the value grows between the two queries, the second
        // fails and the value reads as absent.
        std::vector<BYTE> buf(size + 1);
        if (RegQueryValueExA(k, name.c_str(), nullptr, &type, buf.data(), &size) == ERROR_SUCCESS) {
            v.present = true;
            v.type = type;
            v.data.assign(reinterpret_cast<const char*>(buf.data()), size);
        }
    }
    RegCloseKey(k);
    return v;
}

// The wait flag has no effect here.
std::map<std::string, RawStore::Value> RawStore::Values(const std::string& key, bool) const {
    std::map<std::string, Value> out;
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    // Enumerates by index until RegEnumValueA fails, which ends the loop once the index passes the
    // last value.
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameSize = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> buf(size + 1);
        // The first call overwrote nameSize with the name's length, which leaves no room for the
        // name's NUL, so it is reset to the full buffer before the second call.
        nameSize = sizeof name;
        if (RegEnumValueA(k, i, name, &nameSize, nullptr, &type, buf.data(), &size) !=
            ERROR_SUCCESS)
            break;
        Value& v = out[std::string(name, nameSize)];
        v.present = true;
        v.type = type;
        v.data.assign(reinterpret_cast<const char*>(buf.data()), size);
    }
    RegCloseKey(k);
    return out;
}

bool RawStore::KeyExists(const std::string& key) const { return userkeys::Exists(key.c_str()); }

// The tree is cleared first, so the parent is made anew by MakeVolatile; its result decides
// whether the blocking cases run or skip.
bool RawStore::BlockKeyCreation() {
    // A volatile parent cannot hold a persistent child key.
    Clear();
    return userkeys::MakeVolatile(kTestParent);
}
