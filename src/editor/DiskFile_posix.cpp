#include "DiskFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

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

struct Injected {
    bool armed = false;
    testing::Step step = testing::Step::Write;
    int err = 0;
} injected;

// The error the step is to fail with, once; 0 when it is to run.
int TakeInjected(testing::Step step) {
    if (!injected.armed || injected.step != step) return 0;
    injected.armed = false;
    return injected.err;
}

bool WriteFully(int fd, const char* data, qint64 size) {
    const int injectedErr = TakeInjected(testing::Step::Write);
    if (injectedErr) size /= 2;
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    if (injectedErr) {
        errno = injectedErr;
        return false;
    }
    return true;
}

bool Sync(int fd) {
    if (const int err = TakeInjected(testing::Step::Sync)) {
        errno = err;
        return false;
    }
    // A file system that cannot wait for its disk has nothing to wait for.
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// Writes all of bytes to fd, waits for the disk and closes fd, which is closed in any
// case. A quota or a network file system may report a failure only at the close. False,
// with the error of the first step that failed.
bool WriteOut(int fd, const QByteArray& bytes, int* err) {
    bool ok = WriteFully(fd, bytes.constData(), bytes.size()) && Sync(fd);
    if (!ok) *err = errno;
    int closed = ::close(fd);
    if (const int injectedErr = TakeInjected(testing::Step::Close)) {
        closed = -1;
        errno = injectedErr;
    }
    // After EINTR the descriptor is gone and the data already synced.
    if (closed != 0 && errno != EINTR && ok) {
        *err = errno;
        ok = false;
    }
    return ok;
}

enum class Overwritten { Yes, Untouched, Damaged };

// Truncates and writes the whole of bytes, then waits for the disk. Untouched when the
// file could not be opened, Damaged when it was cut or written in part.
Overwritten Overwrite(const QByteArray& path, const QByteArray& bytes, int* err) {
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *err = errno;
        return Overwritten::Untouched;
    }
    return WriteOut(fd, bytes, err) ? Overwritten::Yes : Overwritten::Damaged;
}

// Creates a new, empty file of a name no other file has in folder; -1, with errno set,
// when it cannot.
int CreateIn(const QByteArray& folder, mode_t mode, QByteArray* name) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = folder + "/.plaqo-editor-";
        for (int i = 0; i < 8; ++i)
            *name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        const int fd =
            ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

void SetError(QString* error, int err) {
    if (error) *error = ErrnoText(err);
}

// The rename is on the disk only once the folder is; the list is replaced whether or not
// that can be waited for.
void SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Overwrites the file itself. A copy of its old contents is made complete first, beside
// the file where the folder allows, else in the temporary folder, and the old contents
// are put back if the writing fails; the copy is removed once the new contents are on
// the disk, and kept only when they could not be put back.
bool WriteInPlace(const QByteArray& name, const QByteArray& folder, const QByteArray& bytes,
                  QString* error) {
    QByteArray old;
    Stamp stamp;
    if (ReadAll(QFile::decodeName(name), qint64(1) << 40, old, stamp, error) != ReadResult::Ok) {
        if (error && error->isEmpty()) SetError(error, EIO);
        return false;
    }
    QByteArray copy;
    int err = 0;
    bool copied = false;
    for (const QByteArray& place : {folder, QFile::encodeName(QDir::tempPath())}) {
        const int fd = CreateIn(place, 0600, &copy);
        if (fd < 0) {
            if (!err) err = errno;
            continue;
        }
        int writeErr = 0;
        if (WriteOut(fd, old, &writeErr)) {
            copied = true;
            break;
        }
        if (!err) err = writeErr;
        ::unlink(copy.constData());
    }
    if (!copied) {
        SetError(error, err);
        return false;
    }
    const Overwritten result = Overwrite(name, bytes, &err);
    if (result == Overwritten::Yes) {
        ::unlink(copy.constData());
        return true;
    }
    SetError(error, err);
    int ignored = 0;
    if (result == Overwritten::Untouched || Overwrite(name, old, &ignored) == Overwritten::Yes) {
        ::unlink(copy.constData());
    } else if (error) {
        *error += u"\n元の内容は「%1」に残してあります。"_qs.arg(
            QDir::toNativeSeparators(QFile::decodeName(copy)));
    }
    return false;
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

bool Replace(const QString& path, const QByteArray& bytes, QString* error) {
    // A symbolic link stays: the file it leads to is the one replaced.
    QFileInfo target(path);
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth)
        target.setFile(target.symLinkTarget());
    if (target.isSymLink()) target.setFile(path);
    const QByteArray name = QFile::encodeName(target.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    struct stat old;
    const bool exists = ::stat(name.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // A new file would cut the other names off the list, or make it the editor user's.
    if (exists && (old.st_nlink > 1 || old.st_uid != ::geteuid()))
        return WriteInPlace(name, folder, bytes, error);

    QByteArray temporary;
    const int fd = CreateIn(folder, exists ? 0600 : 0666, &temporary);
    if (fd < 0) {
        const int err = errno;
        // A shared list the user may write, in a folder they may not.
        if (exists && (err == EACCES || err == EPERM) &&
            ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
            return WriteInPlace(name, folder, bytes, error);
        SetError(error, err);
        return false;
    }
    if (exists) {
        // Without the list's group and permissions the new file would shut out the users
        // the list is shared with, or show it to others.
        struct stat made;
        const bool same = ::fstat(fd, &made) == 0 &&
                          (made.st_gid == old.st_gid || ::fchown(fd, -1, old.st_gid) == 0) &&
                          ::fchmod(fd, old.st_mode & 07777) == 0;
        if (!same) {
            ::close(fd);
            ::unlink(temporary.constData());
            return WriteInPlace(name, folder, bytes, error);
        }
    }
    int err = 0;
    bool ok = WriteOut(fd, bytes, &err);
    if (ok && ::rename(temporary.constData(), name.constData()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        SetError(error, err);
        return false;
    }
    SyncFolder(folder);
    return true;
}

namespace testing {

void FailNext(Step step, int err) { injected = {true, step, err}; }

} // namespace testing

} // namespace diskfile
