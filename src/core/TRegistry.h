#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <memory>
#include <vector>

// The per-user hierarchical store under HKEY_CURRENT_USER: the Windows registry on
// Windows, a SQLite database elsewhere. One object serves one sequence of reads or
// writes; the key and the store are released by CloseKey or, at the latest, the
// destructor.
class TRegistry {
public:
    TRegistry();
    class Backend;
    // A store of the caller's choosing, in place of the system's.
    explicit TRegistry(std::unique_ptr<Backend> backend);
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
    // read failure, type failure, write failure. Each carries its Cause for the log.
    std::int32_t ReadInteger(const AnsiString& name);
    AnsiString ReadString(const AnsiString& name);
    bool ReadBool(const AnsiString& name);
    void WriteInteger(const AnsiString& name, std::int32_t value);
    void WriteString(const AnsiString& name, const AnsiString& value);
    void WriteBool(const AnsiString& name, bool value);
    // Whether the open key holds a value of that name, of any type. Never throws.
    bool ValueExists(const AnsiString& name);

    // The writes from here to Commit are stored all together or not at all. A write that
    // fails undoes the earlier ones before its failure is raised; so does closing the key
    // before Commit. A store that cannot begin fails the first write.
    void StartTransaction();
    // A store that refuses the whole raises the write failure of the transaction's first
    // value, its earlier contents kept.
    void Commit();
    void Rollback();

    // Why the last OpenKey gave false, for the log: the store's place and the key, and
    // what the store said (a missing key or store says so too).
    AnsiString OpenFailure() const { return openFailure_; }

private:
    void Written(const AnsiString& name);
    [[noreturn]] void Refuse(AnsiString name);
    // The store's place and the value, then why.
    AnsiString Cause(const AnsiString& name, const AnsiString& why) const;
    AnsiString openFailure_;
    // The key last asked for, open or not, which the causes name.
    AnsiString lastPath_;

    std::unique_ptr<Backend> backend_;
    // A store without transactions of its own is undone by hand: each value's contents
    // before its first write in the transaction.
    struct Earlier {
        AnsiString name;
        bool present;
        std::uint32_t type;
        std::vector<unsigned char> data;
    };
    bool inTransaction_ = false;
    bool cannotBegin_ = false;
    AnsiString firstWritten_;
    std::vector<Earlier> undo_;
    // The open key's path from the root, so that a relative path can follow it.
    bool open_ = false;
    AnsiString currentPath_;
};
