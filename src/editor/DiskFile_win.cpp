#include "DiskFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <new>

namespace diskfile {

ReadResult ReadAll(const QString& path, qint64 limit, QByteArray& data, Stamp& stamp,
                   QString* error) {
    const QFileInfo info(path);
    if (!info.exists()) return ReadResult::Missing;
    if (!info.isFile() && !info.isDir()) return ReadResult::NotAFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return ReadResult::Failed;
    }
    if (file.size() > limit) return ReadResult::TooLarge;
    stamp = StampOf(path);
    try {
        data = file.readAll();
    } catch (const std::bad_alloc&) {
        data = QByteArray();
        return ReadResult::TooLarge;
    }
    if (file.error() != QFileDevice::NoError) {
        if (error) *error = file.errorString();
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

Stamp StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    Stamp s;
    s.exists = true;
    s.size = info.size();
    s.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
    return s;
}

// Hard links and other owners of a list file are not met on Windows desktops, so the
// new file always stands in for the list.
bool Replace(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    // The commit does not see a failure of the buffer it flushes: flushed here first.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace diskfile
