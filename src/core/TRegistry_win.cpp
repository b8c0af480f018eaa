#include "RegistryBackend.h"

#include <windows.h>

namespace {

class WinRegistryBackend : public TRegistry::Backend {
public:
    ~WinRegistryBackend() override { Close(); }

    bool Open(const AnsiString& path, bool create) override {
        Close();
        HKEY key = nullptr;
        if (create) {
            DWORD disposition = 0;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                                &disposition) != ERROR_SUCCESS)
                return false;
        } else {
            // A key the user may only read is still opened, for reading.
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) !=
                    ERROR_SUCCESS &&
                RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
                return false;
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
        DWORD n = data ? static_cast<DWORD>(*size) : 0;
        LONG rc = RegQueryValueExA(key_, name.c_str(), nullptr, &t, data, &n);
        *type = t;
        *size = n;
        switch (rc) {
        case ERROR_SUCCESS:
            return Status::Ok;
        case ERROR_FILE_NOT_FOUND:
            return Status::NotFound;
        case ERROR_MORE_DATA:
            return Status::MoreData;
        default:
            return Status::Failed;
        }
    }

    bool Set(const AnsiString& name, std::uint32_t type, const unsigned char* data,
             std::size_t size) override {
        if (!key_) return false;
        return RegSetValueExA(key_, name.c_str(), 0, type, data, static_cast<DWORD>(size)) ==
               ERROR_SUCCESS;
    }

    bool Remove(const AnsiString& name) override {
        return key_ && RegDeleteValueA(key_, name.c_str()) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace

std::unique_ptr<TRegistry::Backend> MakeRegistryBackend() {
    return std::make_unique<WinRegistryBackend>();
}
