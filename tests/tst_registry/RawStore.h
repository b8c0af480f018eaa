#pragma once

#include <cstdint>
#include <map>
#include <string>

// The per-user store reached directly, without TRegistry: SQLite on Linux, the
// registry functions on Windows. Each object is a fresh, empty store for one case
// (its own XDG_CONFIG_HOME, or a cleared test-only key), removed again at the end.
// Key paths here have no leading backslash.
class RawStore {
public:
    RawStore();
    // The store a program under test uses, as it is and left so at the end: on Linux the
    // one under configRoot (its XDG_CONFIG_HOME), on Windows the user's own keys.
    struct InPlace {
        std::string configRoot;
    };
    explicit RawStore(const InPlace& place);
    ~RawStore();
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // Stores a value of any type and bytes, creating the key and its parents.
    void Put(const std::string& key, const std::string& name, std::uint32_t type,
             const std::string& data);

    struct Value {
        bool present = false;
        std::uint32_t type = 0;
        std::string data;
    };
    Value Get(const std::string& key, const std::string& name) const;

    bool KeyExists(const std::string& key) const;

    // Every value of the key, by name. A store that another program holds for writing is
    // waited for when wait is true; otherwise it is read as it can be now.
    std::map<std::string, Value> Values(const std::string& key, bool wait = true) const;

    // Makes the next open for writing of TestKey fail; false when this store has no
    // way to do that.
    bool BlockKeyCreation();

private:
    bool owned_ = true;
};

// The key the cases use, with its leading backslash, and its two parents. On Windows
// it lies under a key of its own, so that a real user's settings are never touched.
extern const char* const kTestKey;
extern const char* const kTestKeyRaw;
extern const char* const kTestParent;
extern const char* const kTestTop;

// The three failure messages, as the store raises them (code page 932 bytes).
inline std::string ReadFailure(const std::string& name) {
    // "'%s' の取得に失敗しました"
    return "'" + name +
           "' \x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
}
inline std::string TypeFailure(const std::string& name) {
    // "'%s' のﾃﾞｰﾀ型が不正です"
    return "'" + name +
           "' \x82\xCC\xC3\xDE\xB0\xC0\x8C\x5E\x82\xAA\x95\x73\x90\xB3\x82\xC5\x82\xB7";
}
inline std::string WriteFailure(const std::string& name) {
    // "'%s' の設定に失敗しました"
    return "'" + name +
           "' \x82\xCC\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
}

inline std::string Le32(std::uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}
