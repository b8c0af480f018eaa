#include "TRegistry.h"

#include "Exception.h"
#include "RegistryBackend.h"

#include <vector>

namespace {

// The texts are written as code page 932 escapes so that the file compiles the same
// with any compiler, whatever its execution character set.

[[noreturn]] void RaiseReadFailure(const AnsiString& name) {
    // "'%s' の取得に失敗しました"
    throw ERegistryException("'" + name +
                             "' \x82\xCC\x8E\xE6\x93\xBE\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
                             "\x82\xB5\x82\xBD");
}

[[noreturn]] void RaiseTypeFailure(const AnsiString& name) {
    // "'%s' のﾃﾞｰﾀ型が不正です"
    throw ERegistryException("'" + name +
                             "' \x82\xCC\xC3\xDE\xB0\xC0\x8C\x5E\x82\xAA\x95\x73\x90\xB3\x82\xC5"
                             "\x82\xB7");
}

[[noreturn]] void RaiseWriteFailure(const AnsiString& name) {
    // "'%s' の設定に失敗しました"
    throw ERegistryException("'" + name +
                             "' \x82\xCC\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94\x73\x82\xB5\x82\xDC"
                             "\x82\xB5\x82\xBD");
}

} // namespace

TRegistry::TRegistry() : backend_(MakeRegistryBackend()) {}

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
    open_ = backend_->Open(path, CanCreate);
    if (open_) currentPath_ = path;
    return open_;
}

void TRegistry::CloseKey() {
    backend_->Close();
    open_ = false;
    currentPath_.clear();
}

std::int32_t TRegistry::ReadInteger(const AnsiString& name) {
    unsigned char buf[4] = {0, 0, 0, 0};
    std::uint32_t type = 0;
    std::size_t size = sizeof buf;
    // Absent, longer than 4 bytes, or no readable key: all the same read failure.
    if (backend_->Query(name, &type, buf, &size) != Backend::Status::Ok) RaiseReadFailure(name);
    if (type != regtype::kDword) RaiseTypeFailure(name);
    // Data shorter than 4 bytes never comes from this program; its missing high bytes
    // count as 0, as the zeroed buffer leaves them.
    std::uint32_t v = std::uint32_t(buf[0]) | std::uint32_t(buf[1]) << 8 |
                      std::uint32_t(buf[2]) << 16 | std::uint32_t(buf[3]) << 24;
    return static_cast<std::int32_t>(v);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
    std::uint32_t type = 0;
    std::size_t size = 0;
    switch (backend_->Query(name, &type, nullptr, &size)) {
    case Backend::Status::Ok:
        break;
    case Backend::Status::NotFound:
        return AnsiString();
    default:
        RaiseReadFailure(name);
    }
    // An empty value is the empty string whatever its type.
    if (size == 0) return AnsiString();
    std::vector<unsigned char> data(size);
    // The value may have changed since its size was asked; a longer one cannot be read.
    if (backend_->Query(name, &type, data.data(), &size) != Backend::Status::Ok)
        RaiseReadFailure(name);
    if (type != regtype::kSz && type != regtype::kExpandSz) RaiseTypeFailure(name);
    // An expandable string is taken as stored: nothing in it is expanded.
    return UpToNul(AnsiString(reinterpret_cast<const char*>(data.data()), size));
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteInteger(const AnsiString& name, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    const unsigned char data[4] = {
        static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
        static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    if (!backend_->Set(name, regtype::kDword, data, sizeof data)) RaiseWriteFailure(name);
}

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
    // The bytes and one terminating NUL, as the registry holds a string.
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.c_str());
    if (!backend_->Set(name, regtype::kSz, bytes, value.size() + 1)) RaiseWriteFailure(name);
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }
