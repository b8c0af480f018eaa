#include "TextFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// ERROR_INVALID_HANDLE: the file was already closed.
constexpr int kClosedFileCode = 6;

// Several errno values share one code; the log keeps the system's own words.
[[noreturn]] void RaiseSystemError(int err) {
    RaiseInOutError(SystemErrorCode(err), std::strerror(err));
}
} // namespace

struct TextFile::Handle {
    int fd = -1;
};

TextFile::TextFile(const AnsiString& path) {
    auto handle = std::make_unique<Handle>();
    int fd;
    // Without blocking: opening a FIFO would otherwise wait for a writer that never comes.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) RaiseSystemError(errno);
    handle->fd = fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        RaiseSystemError(err);
    }
    // Opening a directory for reading succeeds here but is refused on Windows; refuse it
    // at the open as well, with the same code. Anything else that is not a plain file (a
    // pipe, /dev/zero, a socket) could block or never end.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        RaiseSystemError(EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseInOutError(kNotAFileCode, "not a plain file");
    }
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
    if (n < 0) RaiseSystemError(errno);
    return static_cast<std::size_t>(n);
}

void TextFile::Close() {
    if (handle_->fd < 0) return;
    int fd = handle_->fd;
    // Linux releases the descriptor even when close fails, so it is never closed twice.
    handle_->fd = -1;
    // An interrupted close of a file only read from has lost nothing.
    if (::close(fd) != 0 && errno != EINTR) RaiseSystemError(errno);
}
