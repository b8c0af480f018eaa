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

// Puts bytes in place of the file's contents, creating the file if it is missing. The new
// contents go to a new file beside it, renamed over it once all of them are on the disk,
// so that a failed save leaves the file as it was. A file that a new one cannot stand in
// for is overwritten in place, after a complete copy of its old contents that is put
// back if the writing fails: one with more than one name (hard links), another owner, a
// group or permissions a new file cannot be given, or a folder the user may not write.
// False, with the reason, when the file was not replaced.
bool Replace(const QString& path, const QByteArray& bytes, QString* error);

#ifndef _WIN32
namespace testing {
enum class Step { Write, Sync, Close };
// Makes that step fail with err for the next file written, as a full disk, a quota or a
// failing device does; a failed write has written half of its bytes first.
void FailNext(Step step, int err);
} // namespace testing
#endif

} // namespace diskfile
