#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <memory>

// The per-user hierarchical store under HKEY_CURRENT_USER: the Windows registry on
// Windows, a SQLite database elsewhere. One object serves one sequence of reads or
// writes; the key and the store are released by CloseKey or, at the latest, the
// destructor.
class TRegistry {
public:
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // A path with a leading backslash is taken from the root. CanCreate false: opens an
    // existing key for reading (all access first, then read access); never creates.
    // CanCreate true: opens the key for writing, creating it and missing parents.
    // The result says whether a key is open; it never throws.
    bool OpenKey(const AnsiString& key, bool CanCreate);
    void CloseKey();

    // Failures are ERegistryException naming the value:
    // read failure, type failure, write failure.
    std::int32_t ReadInteger(const AnsiString& name);
    AnsiString ReadString(const AnsiString& name);
    bool ReadBool(const AnsiString& name);
    void WriteInteger(const AnsiString& name, std::int32_t value);
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteBool(const AnsiString& name, bool value);

    class Backend;

private:
    std::unique_ptr<Backend> backend_;
    // The open key's path from the root, so that a relative path can follow it.
    bool open_ = false;
    AnsiString currentPath_;
};
