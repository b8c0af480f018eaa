#pragma once

#include "AnsiString.h"
#include "DiskFile.h"

#include <QString>

#include <optional>
#include <vector>

// The owner list as the editor holds it. Each line keeps the exact bytes it was read
// with, so that a line the user did not touch is written back unchanged: code page 932
// has characters with two codes (the NEC and IBM rows), and bytes that are not code
// page 932 at all, and neither survives decoding and encoding again.
class ListFile {
public:
    enum class Status {
        Saved,
        Unchanged,   // the text gives the bytes the file already holds: nothing written
        Unencodable, // a character code page 932 cannot hold
        Undecodable, // a U+FFFD in an edited line: the bytes it stood for are lost
        WriteFailed,
    };

    struct SaveResult {
        Status status = Status::Saved;
        // Where the refused character is: offset in the saved text, line from 1.
        int position = 0;
        int line = 0;
        QString character;
        QString error; // why the write failed
    };

    explicit ListFile(QString path) : path_(std::move(path)) {}

    // A missing file is an empty list, created by the first save. False, with the
    // reason, when the file is there but cannot be read.
    bool Load(QString* error);

    const QString& Path() const { return path_; }
    // Someone else wrote, created, replaced or removed the file since it was read or
    // last saved here.
    bool ChangedOnDisk() const;
    bool Exists() const { return exists_; }
    // The file's bytes as last read or saved.
    const AnsiString& Data() const { return data_; }

    // Takes the file's bytes as UTF-8 rather than code page 932: lines split as before,
    // a leading byte-order mark dropped, and no line keeps bytes of its own, so the next
    // save writes every line in code page 932 with CR LF. Nothing is written here.
    void ReadAsUtf8();

    // The lines joined by '\n', without the final line end. Lines end at CR LF, a
    // lone CR or a lone LF.
    QString Text() const;

    // The bytes that hold text (lines separated by '\n', U+2028 or U+2029, as in an
    // edit control's raw text). A line equal to a line of the file takes that line's
    // bytes and line end; other lines are encoded and end with CR LF. The last line
    // ends with a line end when the file's did. Empty text is an empty file.
    SaveResult Encode(const QString& text, AnsiString& out) const;

    // Encodes and writes through a new file renamed over the list, so that a failed save
    // leaves the list as it was; a list a new file cannot stand in for (hard links,
    // another owner, a folder the user may not write) is written in place after a
    // complete copy (diskfile::Replace). Nothing is written when the bytes are the file's
    // own.
    SaveResult Save(const QString& text);

private:
    struct Line {
        QString text;
        AnsiString bytes;
        AnsiString end; // CR LF, CR, LF, or empty for a last line without one
    };

    void SetContents(const AnsiString& data);
    bool Write(const AnsiString& bytes, QString* error);

    QString path_;
    AnsiString data_;
    std::vector<Line> lines_;
    bool finalLineEnd_ = true;
    std::optional<QString> utf8Text_; // set while the file is taken as UTF-8
    bool exists_ = false;
    diskfile::Stamp stamp_;
};
