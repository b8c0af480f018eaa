#pragma once

#include <QByteArray>
#include <QString>

// The list file as the file system has it. Only a plain file is read: a pipe or a device
// under the list's name could block the editor or never end.
namespace diskfile {

// Enough of a file to tell that someone else wrote it since: which file it is, its size
// and its modification time.
struct Stamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const Stamp&) const = default;
};

enum class ReadResult { Ok, Missing, Failed, NotAFile, TooLarge };

// Reads the whole file, up to limit bytes; the stamp is the file's as it was read.
ReadResult ReadAll(const QString& path, qint64 limit, QByteArray& data, Stamp& stamp,
                   QString* error);

Stamp StampOf(const QString& path);

// A file with more than one name, or owned by another user: replacing it by a new file
// would cut the other names off it or make it the editor user's.
bool MustWriteInPlace(const QString& path);

// Overwrites the file itself. A copy of its old contents is made complete first and is
// put back if the writing fails; it is removed once the new contents are on the disk.
bool WriteInPlace(const QString& path, const QByteArray& bytes, QString* error);

} // namespace diskfile
