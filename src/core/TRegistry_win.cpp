/*
 * Implements the registry backend on Windows over one key under HKEY_CURRENT_USER. Open closes any
 * key already held, then opens or creates the key at path. Query, Set and Remove act on that key
 * and fail while none is open. Each failure stores the system's text for its error code, which
 * LastFailure returns; only Open clears it. MakeRegistryBackend hands out a new backend holding no
 * key.
 */
#include "RegistryBackend.h"

#include <string>
#include <windows.h>

namespace {

// The system's own text for an error code, and the code.
AnsiString SystemText(const char* doing, LONG code) {
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // through the pointer, hence the cast. It must be freed with LocalFree. n is 0 when the code
    // has no message.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    AnsiString out = doing;
    out += ": ";
    if (n && text) {
        AnsiString t(text, n);
        // System messages end in a line break; trimming keeps the whole failure on one line.
        while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' '))
            t.pop_back();
        out += t + " ";
    }
    if (text) LocalFree(text);
    // For example, SystemText("reading", 5) gives "reading: <system text> (error 5)", or "reading:
    // (error 5)" with no message.
    return out + "(error " + std::to_string(code) + ")";
}

class WinRegistryBackend : public TRegistry::Backend {
public:
    ~WinRegistryBackend() override { Close(); }

    bool Open(const AnsiString& path, bool create) override {
        Close();
        failure_.clear();
        HKEY key = nullptr;
        if (create) {
            DWORD disposition = 0;
            if (LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                          REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                          &disposition);
                rc != ERROR_SUCCESS)
                return Failed("creating the key", rc);
        } else {
            // A key the user may only read is still opened, for reading.
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) !=
                ERROR_SUCCESS) {
                // Set and Remove on a key opened this way fail with the system's error.
                if (LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key);
                    rc != ERROR_SUCCESS)
                    return Failed("opening the key", rc);
            }
        }
        key_ = key;
        return true;
    }

    // Closing never forces the key to disk: RegFlushKey is not called.
    void Close() override {
        if (key_) RegCloseKey(key_);
        key_ = nullptr;
    }

    Status Query(const AnsiString& name, std::uint32_t* type, unsigned char* data,
                 std::size_t* size) override {
        if (!key_) return Status::Failed;
        DWORD t = 0;
        // A null data asks for the size alone: with n at 0 the call reports the needed byte count
        // in n.
        DWORD n = data ? static_cast<DWORD>(*size) : 0;
        LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &t, data, &n);
        *type = t;
        *size = n;
        switch (rc) {
        case ERROR_SUCCESS:
            return Status::Ok;
        case ERROR_FILE_NOT_FOUND:
            return Status::NotFound;
        // size now holds the byte count needed, so the caller can retry with a larger buffer.
        case ERROR_MORE_DATA:
            return Status::MoreData;
        default:
            Failed("reading", rc);
            return Status::Failed;
        }
    }

    bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
             std::size_t size) override {
        if (!key_) return false;
        const LONG rc = RegSetValueExA(key_, name.c_str(), 0, type, data, static_cast<DWORD>(size));
        // Failed returns false, so this is true only on success, and a failure is recorded.
        return rc == ERROR_SUCCESS || Failed("writing", rc);
    }

    bool Remove(const AnsiString& name) override {
        if (!key_) return false;
        const LONG rc = RegDeleteValueA(key_, name.c_str());
        return rc == ERROR_SUCCESS || Failed("removing", rc);
    }

    AnsiString Place() const override { return "HKEY_CURRENT_USER"; }
    AnsiString LastFailure() const override { return failure_; }

private:
    bool Failed(const char* doing, LONG code) {
        failure_ = SystemText(doing, code);
        return false;
    }

    AnsiString failure_;
    HKEY key_ = nullptr;
};

} // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<WinRegistryBackend>();
}
