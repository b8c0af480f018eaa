#include "ListFile.h"

#include "Cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <deque>
#include <new>

namespace {

bool IsLineSeparator(QChar c) {
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

struct Span {
    int start;
    int length;
};

std::vector<Span> SplitLines(const QString& text) {
    std::vector<Span> spans;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (IsLineSeparator(text[i])) {
            spans.push_back({start, i - start});
            start = i + 1;
        }
    }
    spans.push_back({start, int(text.size()) - start});
    return spans;
}

} // namespace

namespace {

// Far more names than anyone keeps, and well within what the edit control can hold.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// The edit control lays a line out whole, at every blink of the cursor on it: a line
// of megabytes takes seconds to open and a processor for as long as it is shown.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// The line number, from 1, of the first line longer than kMaxLineBytes; 0 for none.
int TooLongLine(const QByteArray& data) {
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= data.size(); ++i) {
        const bool end = i == data.size() || data[i] == '\r' || data[i] == '\n';
        if (!end) continue;
        if (i - start > kMaxLineBytes) return line;
        if (i < data.size() && data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
        start = i + 1;
        ++line;
    }
    return 0;
}

} // namespace

bool ListFile::Load(QString* error) {
    QByteArray data;
    diskfile::Stamp stamp;
    QString reason;
    switch (diskfile::ReadAll(path_, kMaxFileBytes, data, stamp, &reason)) {
    case diskfile::ReadResult::Missing:
        SetContents({});
        exists_ = false;
        stamp_ = {};
        return true;
    case diskfile::ReadResult::Failed:
        if (error) *error = reason;
        return false;
    case diskfile::ReadResult::NotAFile:
        if (error) *error = u"通常のファイルではありません (パイプや装置などは開けません)。"_qs;
        return false;
    case diskfile::ReadResult::TooLarge:
        if (error) *error = u"ファイルが大きすぎるため開けません。"_qs;
        return false;
    case diskfile::ReadResult::Ok:
        break;
    }
    if (const int line = TooLongLine(data)) {
        if (error)
            *error =
                u"%1 行目が長すぎるため開けません (1 行は %2 バイトまでです)。"_qs.arg(line).arg(
                    kMaxLineBytes);
        return false;
    }
    try {
        SetContents(data.toStdString());
    } catch (const std::bad_alloc&) {
        SetContents({});
        if (error) *error = u"ファイルが大きすぎるため開けません。"_qs;
        return false;
    }
    exists_ = true;
    stamp_ = stamp;
    return true;
}

bool ListFile::ChangedOnDisk() const { return diskfile::StampOf(path_) != stamp_; }

void ListFile::SetContents(const AnsiString& data) {
    data_ = data;
    utf8Text_.reset();
    lines_.clear();
    // Trail bytes of double-byte characters are never CR or LF, so the split never
    // cuts a character.
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < data.size()) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        const std::size_t endLength =
            (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ? 2 : 1;
        AnsiString bytes = data.substr(start, i - start);
        lines_.push_back({QString::fromStdString(cp932::ToUtf8(bytes)), std::move(bytes),
                          data.substr(i, endLength)});
        i += endLength;
        start = i;
    }
    if (start < data.size()) {
        AnsiString bytes = data.substr(start);
        lines_.push_back({QString::fromStdString(cp932::ToUtf8(bytes)), std::move(bytes), {}});
    }
    // A new or empty list gets a line end after its last line, like every other line.
    finalLineEnd_ = lines_.empty() || !lines_.back().end.empty();
}

void ListFile::ReadAsUtf8() {
    QString text = QString::fromUtf8(data_.data(), qsizetype(data_.size()));
    if (text.startsWith(QChar::ByteOrderMark)) text.remove(0, 1);
    text.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    // A line end after the last line is not a further, empty line.
    if (text.endsWith(u'\n')) text.chop(1);
    utf8Text_ = text;
    // No line keeps bytes of its own: each is encoded anew and ends in CR LF.
    lines_.clear();
    finalLineEnd_ = true;
}

QString ListFile::Text() const {
    if (utf8Text_) return *utf8Text_;
    QString text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) text += u'\n';
        text += lines_[i].text;
    }
    return text;
}

ListFile::SaveResult ListFile::Encode(const QString& text, AnsiString& out) const {
    SaveResult result;
    out.clear();
    if (text.isEmpty()) return result;

    const std::vector<Span> spans = SplitLines(text);
    const int newCount = int(spans.size());
    const int oldCount = int(lines_.size());
    auto lineAt = [&](int j) { return QStringView(text).mid(spans[j].start, spans[j].length); };

    // Which line of the file each line of the text is, -1 for none: first the
    // unchanged lines at the start and at the end, then equal lines in between, in
    // file order.
    std::vector<int> source(newCount, -1);
    int head = 0;
    while (head < newCount && head < oldCount && lineAt(head) == lines_[head].text) {
        source[head] = head;
        ++head;
    }
    int tail = 0;
    while (tail < newCount - head && tail < oldCount - head &&
           lineAt(newCount - 1 - tail) == lines_[oldCount - 1 - tail].text) {
        source[newCount - 1 - tail] = oldCount - 1 - tail;
        ++tail;
    }
    QHash<QStringView, std::deque<int>> unused;
    for (int i = head; i < oldCount - tail; ++i) unused[QStringView(lines_[i].text)].push_back(i);
    for (int j = head; j < newCount - tail; ++j) {
        auto it = unused.find(lineAt(j));
        if (it != unused.end() && !it->empty()) {
            source[j] = it->front();
            it->pop_front();
        }
    }

    for (int j = 0; j < newCount; ++j) {
        const Line* old = source[j] >= 0 ? &lines_[source[j]] : nullptr;
        if (old) {
            out += old->bytes;
        } else {
            const std::string utf8 = lineAt(j).toString().toStdString();
            cp932::EncodeResult encoded = cp932::FromUtf8(utf8);
            if (!encoded.ok()) {
                result.character = QString::fromStdString(*encoded.unencodable);
                result.status = result.character == QChar::ReplacementCharacter
                                    ? Status::Undecodable
                                    : Status::Unencodable;
                result.line = j + 1;
                result.position =
                    spans[j].start +
                    int(QString::fromUtf8(utf8.data(), qsizetype(encoded.unencodableOffset))
                            .size());
                out.clear();
                return result;
            }
            out += encoded.bytes;
        }
        if (j + 1 < newCount || finalLineEnd_) out += old && !old->end.empty() ? old->end : "\r\n";
    }
    return result;
}

ListFile::SaveResult ListFile::Save(const QString& text) {
    AnsiString bytes;
    SaveResult result = Encode(text, bytes);
    if (result.status != Status::Saved) return result;
    // A file changed outside is written even with the bytes it was read with.
    if (bytes == data_ && QFileInfo::exists(path_) && !ChangedOnDisk()) {
        result.status = Status::Unchanged;
        return result;
    }
    if (!Write(bytes, &result.error)) {
        result.status = Status::WriteFailed;
        // A list written in place gets its old bytes back, and with them a new time: no
        // change made outside.
        QByteArray now;
        diskfile::Stamp stamp;
        if (diskfile::ReadAll(path_, kMaxFileBytes, now, stamp, nullptr) ==
                diskfile::ReadResult::Ok &&
            now.size() == qsizetype(data_.size()) &&
            std::equal(now.cbegin(), now.cend(), data_.cbegin()))
            stamp_ = stamp;
        return result;
    }
    SetContents(bytes);
    exists_ = true;
    stamp_ = diskfile::StampOf(path_);
    return result;
}

bool ListFile::Write(const AnsiString& bytes, QString* error) {
    return diskfile::Replace(path_, QByteArray(bytes.data(), qsizetype(bytes.size())), error);
}
