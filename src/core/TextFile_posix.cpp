#include "TextFile.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
// ERROR_INVALID_HANDLE: the file was already closed.
constexpr int kClosedFileCode = 6;
} // namespace

struct TextFile::Handle {
    int fd = -1;
};

TextFile::TextFile(const AnsiString& path) {
    auto handle = std::make_unique<Handle>();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseInOutError(SystemErrorCode(errno));
    // A directory opens here, where Windows refuses it; its first read fails with EISDIR,
    // the same code 5.
    handle->fd = fd;
    handle_ = handle.release();
}

TextFile::~TextFile() {
    if (handle_->fd >= 0) ::close(handle_->fd);
    delete handle_;
}

std::size_t TextFile::Read(char* buffer, std::size_t max) {
    if (handle_->fd < 0) RaiseInOutError(kClosedFileCode);
    ssize_t n;
    do {
        n = ::read(handle_->fd, buffer, max);
    } while (n < 0 && errno == EINTR);
    if (n < 0) RaiseInOutError(SystemErrorCode(errno));
    return static_cast<std::size_t>(n);
}

void TextFile::Close() {
    if (handle_->fd < 0) return;
    int fd = handle_->fd;
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    handle_->fd = -1;
    // An interrupted close of a file only read from has lost nothing.
    if (::close(fd) != 0 && errno != EINTR) RaiseInOutError(SystemErrorCode(errno));
}
