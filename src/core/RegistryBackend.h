#pragma once

#include "TRegistry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Value types as the Windows registry numbers them; the SQLite store keeps the same
// numbers so that both stores hold identical records.
namespace regtype {
constexpr std::uint32_t kSz = 1;
constexpr std::uint32_t kExpandSz = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;
} // namespace regtype

// One store under HKEY_CURRENT_USER. The reading rules live in TRegistry; a backend
// only answers the registry's own primitive questions, so both stores behave alike.
class TRegistry::Backend {
public:
    enum class Status { Ok, NotFound, MoreData, Failed };

    virtual ~Backend() = default;

    // path has no leading backslash. create false: open an existing key (full access,
    // then read access), never create anything. create true: open or create the key
    // and its missing parents. Never throws.
    virtual bool Open(const AnsiString& path, bool create) = 0;
    // Releases the key and everything held for it; safe to call when nothing is open.
    virtual void Close() = 0;

    // As RegQueryValueExA: with data null, gives the type and size; otherwise copies
    // the data when it fits in *size bytes (MoreData when it does not). *size is the
    // value's length on Ok and MoreData.
    virtual Status Query(const AnsiString& name, std::uint32_t* type, unsigned char* data,
                         std::size_t* size) = 0;

    // As RegSetValueExA: replaces any value of that name. Outside a transaction each call
    // stands on its own: a later failure leaves this value stored.
    virtual bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
                     std::size_t size) = 0;
    // As RegDeleteValueA; only ever used to undo a write.
    virtual bool Remove(const AnsiString& name) = 0;

    // A store with transactions of its own groups the Sets from Begin to Commit; one
    // without (the registry, whose transactions Wine does not have) is undone by TRegistry
    // value by value. Commit failing leaves the transaction to Rollback.
    virtual bool HasTransactions() const { return false; }
    virtual bool Begin() { return true; }
    virtual bool Commit() { return true; }
    virtual void Rollback() {}

    // For the log: where the store lies (the database file, the registry's root), and what
    // the system or SQLite said at the last failure. A failed Open keeps its cause for the
    // calls that then fail for want of a key.
    virtual AnsiString Place() const { return "the store"; }
    virtual AnsiString LastFailure() const { return {}; }
};

// The store of this system (registry on Windows, SQLite elsewhere).
std::unique_ptr<TRegistry::Backend> MakeRegistryBackend();
