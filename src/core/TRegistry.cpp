#include "TRegistry.h"

#include "Exception.h"
#include "RegistryBackend.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// A failure names the value; the cause goes only to the log.
[[noreturn]] void Raise(const AnsiString& name, const AnsiString& what, AnsiString cause) {
    ERegistryException e("'" + name + "' " + what);
    e.Cause = std::move(cause);
    throw e;
}

[[noreturn]] void RaiseReadFailure(const AnsiString& name, AnsiString cause) {
    Raise(name, "の取得に失敗しました"_sj, std::move(cause));
}

[[noreturn]] void RaiseTypeFailure(const AnsiString& name, AnsiString cause) {
    Raise(name, "のﾃﾞｰﾀ型が不正です"_sj, std::move(cause));
}

[[noreturn]] void RaiseWriteFailure(const AnsiString& name, AnsiString cause) {
    Raise(name, "の設定に失敗しました"_sj, std::move(cause));
}

// Why a value could not be read, as the store answered.
AnsiString Why(const TRegistry::Backend& backend, TRegistry::Backend::Status status,
               std::size_t size) {
    switch (status) {
    case TRegistry::Backend::Status::NotFound:
        return "no such value";
    case TRegistry::Backend::Status::MoreData:
        return std::to_string(size) + " bytes, more than can be read";
    default:
        return backend.LastFailure();
    }
}

AnsiString TypeName(std::uint32_t type, std::size_t size) {
    return "stored as type " + std::to_string(type) + ", " + std::to_string(size) + " bytes";
}

} // namespace

TRegistry::TRegistry() : backend_(MakeRegistryBackend()) {}

TRegistry::TRegistry(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::OpenKey(const AnsiString& key, bool CanCreate) {
    // The leading backslash only says "from the root"; it is not part of the name.
    // Without it the path goes on from the key that is open.
    AnsiString path;
    if (!key.empty() && key.front() == '\\')
        path = key.substr(1);
    else if (open_ && !currentPath_.empty())
        path = key.empty() ? currentPath_ : currentPath_ + '\\' + key;
    else
        path = key;
    CloseKey();
    lastPath_ = path;
    open_ = backend_->Open(path, CanCreate);
    if (open_) {
        currentPath_ = path;
        openFailure_.clear();
    } else {
        const AnsiString why = backend_->LastFailure();
        openFailure_ = backend_->Place() + ": " + path + ": " + (why.empty() ? "no such key" : why);
    }
    return open_;
}

void TRegistry::CloseKey() {
    Rollback();
    backend_->Close();
    open_ = false;
    currentPath_.clear();
}

std::int32_t TRegistry::ReadInteger(const AnsiString& name) {
    unsigned char buf[4] = {0, 0, 0, 0};
    std::uint32_t type = 0;
    std::size_t size = sizeof buf;
    // Absent, longer than 4 bytes, or no readable key: all the same read failure.
    const Backend::Status status = backend_->Query(name, &type, buf, &size);
    if (status != Backend::Status::Ok)
        RaiseReadFailure(name, Cause(name, Why(*backend_, status, size)));
    if (type != regtype::kDword) RaiseTypeFailure(name, Cause(name, TypeName(type, size)));
    // Data shorter than 4 bytes never comes from this program; its missing high bytes
    // count as 0, as the zeroed buffer leaves them.
    std::uint32_t v = std::uint32_t(buf[0]) | std::uint32_t(buf[1]) << 8 |
                      std::uint32_t(buf[2]) << 16 | std::uint32_t(buf[3]) << 24;
    return static_cast<std::int32_t>(v);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
    std::uint32_t type = 0;
    std::size_t size = 0;
    switch (const Backend::Status status = backend_->Query(name, &type, nullptr, &size)) {
    case Backend::Status::Ok:
        break;
    case Backend::Status::NotFound:
        return AnsiString();
    default:
        RaiseReadFailure(name, Cause(name, Why(*backend_, status, size)));
    }
    // An empty value is the empty string whatever its type.
    if (size == 0) return AnsiString();
    std::vector<unsigned char> data(size);
    // The value may have changed since its size was asked; a longer one cannot be read.
    if (const Backend::Status status = backend_->Query(name, &type, data.data(), &size);
        status != Backend::Status::Ok)
        RaiseReadFailure(name, Cause(name, Why(*backend_, status, size)));
    if (type != regtype::kSz && type != regtype::kExpandSz)
        RaiseTypeFailure(name, Cause(name, TypeName(type, size)));
    // An expandable string is taken as stored: nothing in it is expanded.
    return UpToNul(AnsiString(reinterpret_cast<const char*>(data.data()), size));
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteInteger(const AnsiString& name, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    const unsigned char data[4] = {
        static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    Written(name);
    if (!backend_->Set(name, regtype::kDword, data, sizeof data)) Refuse(name);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    // The bytes and one terminating NUL, as the registry holds a string.
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.c_str());
    Written(name);
    if (!backend_->Set(name, regtype::kSz, bytes, value.size() + 1)) Refuse(name);
}

bool TRegistry::ValueExists(const AnsiString& name) {
    // A transaction that could not begin fails its first write: nothing more is asked of
    // a store that is held by someone else.
    if (cannotBegin_) return false;
    std::uint32_t type = 0;
    std::size_t size = 0;
    return backend_->Query(name, &type, nullptr, &size) == Backend::Status::Ok;
}

void TRegistry::StartTransaction() {
    Rollback();
    inTransaction_ = true;
    cannotBegin_ = !backend_->Begin();
}

void TRegistry::Commit() {
    if (!inTransaction_) return;
    if (cannotBegin_ || !backend_->Commit()) {
        // Nothing written, nothing lost.
        if (firstWritten_.empty()) {
            Rollback();
            return;
        }
        Refuse(firstWritten_);
    }
    inTransaction_ = false;
    firstWritten_.clear();
    undo_.clear();
}

void TRegistry::Rollback() {
    if (!inTransaction_) return;
    inTransaction_ = false;
    if (backend_->HasTransactions()) {
        backend_->Rollback();
    } else {
        // Latest first, so each value ends as it was before its first write. A store that
        // refuses this too keeps what it has: there is nothing else left to try.
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            if (it->present)
                backend_->Set(it->name, it->type, it->data.data(), it->data.size());
            else
                backend_->Remove(it->name);
        }
    }
    cannotBegin_ = false;
    firstWritten_.clear();
    undo_.clear();
}

void TRegistry::Written(const AnsiString& name) {
    if (!inTransaction_) return;
    if (cannotBegin_) Refuse(name);
    if (firstWritten_.empty()) firstWritten_ = name;
    if (backend_->HasTransactions()) return;
    for (const Earlier& e : undo_)
        if (e.name == name) return;
    Earlier e{name, false, 0, {}};
    std::size_t size = 0;
    if (backend_->Query(name, &e.type, nullptr, &size) == Backend::Status::Ok) {
        e.data.resize(size);
        // A value that cannot be read back could not be put back: it is not overwritten.
        if (backend_->Query(name, &e.type, e.data.data(), &size) != Backend::Status::Ok)
            Refuse(name);
        e.data.resize(size);
        e.present = true;
    }
    undo_.push_back(std::move(e));
}

void TRegistry::Refuse(AnsiString name) {
    // Taken before the rollback, which may fail in its own way.
    AnsiString cause = Cause(name, backend_->LastFailure());
    Rollback();
    RaiseWriteFailure(name, std::move(cause));
}

AnsiString TRegistry::Cause(const AnsiString& name, const AnsiString& why) const {
    return backend_->Place() + ": " + lastPath_ + '\\' + name + ": " +
           (why.empty() ? "refused" : why);
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
