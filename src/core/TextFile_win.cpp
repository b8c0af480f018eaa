#include "TextFile.h"

#include <memory>
#include <windows.h>

namespace {
// The file was already closed.
constexpr int kClosedFileCode = ERROR_INVALID_HANDLE;
} // namespace

struct TextFile::Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
};

TextFile::TextFile(const AnsiString& path) {
    auto handle = std::make_unique<Handle>();
    // Others may read the file meanwhile, but nobody may write it.
    handle->h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle->h == INVALID_HANDLE_VALUE) RaiseInOutError(static_cast<int>(::GetLastError()));
    // A pipe or a device under that name could block or never end.
    if (::GetFileType(handle->h) != FILE_TYPE_DISK) {
        ::CloseHandle(handle->h);
        RaiseInOutError(kNotAFileCode);
    }
    handle_ = handle.release();
}

TextFile::~TextFile() {
    if (handle_->h != INVALID_HANDLE_VALUE) ::CloseHandle(handle_->h);
    delete handle_;
}

std::size_t TextFile::Read(char* buffer, std::size_t max) {
    if (handle_->h == INVALID_HANDLE_VALUE) RaiseInOutError(kClosedFileCode);
    // One ReadFile takes a DWORD count; a shorter read is allowed anyway.
    DWORD want = static_cast<DWORD>(max < 0x7FFFFFFF ? max : 0x7FFFFFFF);
    DWORD got = 0;
    if (!::ReadFile(handle_->h, buffer, want, &got, nullptr))
        RaiseInOutError(static_cast<int>(::GetLastError()));
    return got;
}

void TextFile::Close() {
    if (handle_->h == INVALID_HANDLE_VALUE) return;
    HANDLE h = handle_->h;
    // A handle whose closing failed is not valid any more either; never close it twice.
    handle_->h = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(h)) RaiseInOutError(static_cast<int>(::GetLastError()));
}
