#include "DiskFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace diskfile {

namespace {

Stamp FromStat(const struct stat& st) {
    Stamp s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool WriteFully(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

// Truncates and writes the whole of bytes, then waits for the disk.
bool Overwrite(const QByteArray& path, const QByteArray& bytes, int* err) {
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    bool ok = WriteFully(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    if (!ok) *err = errno;
    if (::close(fd) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}

} // namespace

ReadResult ReadAll(const QString& path, qint64 limit, QByteArray& data, Stamp& stamp,
                   QString* error) {
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A folder in the path that is a file: the list cannot exist there either.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        if (error) *error = ErrnoText(errno);
        return ReadResult::Failed;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        if (error) *error = ErrnoText(errno);
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) {
            if (error) *error = ErrnoText(EISDIR);
            return ReadResult::Failed;
        }
        return ReadResult::NotAFile;
    }
    if (st.st_size > limit) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    stamp = FromStat(st);
    ReadResult result = ReadResult::Ok;
    try {
        data.clear();
        data.reserve(qsizetype(st.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                if (error) *error = ErrnoText(errno);
                result = ReadResult::Failed;
                break;
            }
            if (n == 0) break;
            // The file grew while it was read.
            if (data.size() + n > limit) {
                result = ReadResult::TooLarge;
                break;
            }
            data.append(buffer, qsizetype(n));
        }
    } catch (const std::bad_alloc&) {
        result = ReadResult::TooLarge;
    }
    ::close(fd);
    if (result != ReadResult::Ok) data = QByteArray();
    return result;
}

Stamp StampOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return FromStat(st);
}

bool MustWriteInPlace(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return st.st_nlink > 1 || st.st_uid != ::geteuid();
}

bool WriteInPlace(const QString& path, const QByteArray& bytes, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    QByteArray old;
    Stamp stamp;
    if (ReadAll(path, qint64(1) << 40, old, stamp, error) != ReadResult::Ok) {
        if (error && error->isEmpty()) *error = ErrnoText(EIO);
        return false;
    }
    // The old contents go beside the file where the directory allows, else to the
    // temporary directory.
    QTemporaryFile copy(QFileInfo(path).absolutePath() + u"/.plaqo-editor-XXXXXX"_qs);
    if (!copy.open()) {
        copy.setFileTemplate(QDir::tempPath() + u"/plaqo-editor-XXXXXX"_qs);
        if (!copy.open()) {
            if (error) *error = copy.errorString();
            return false;
        }
    }
    if (copy.write(old) != old.size() || !copy.flush() || ::fsync(copy.handle()) != 0) {
        if (error) *error = copy.errorString();
        return false;
    }
    int err = 0;
    if (Overwrite(name, bytes, &err)) return true;
    if (error) *error = ErrnoText(err);
    int ignored = 0;
    if (!Overwrite(name, old, &ignored)) {
        // The old contents could not be put back: keep the copy for the user.
        copy.setAutoRemove(false);
        if (error)
            *error += u"\n元の内容は「%1」に残してあります。"_qs.arg(
                QDir::toNativeSeparators(copy.fileName()));
    }
    return false;
}

} // namespace diskfile
