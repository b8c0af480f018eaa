#include "OwnerListReader.h"

#include "Exception.h"
#include "Messages.h"

#include <new>

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kCtrlZ = '\x1A';

// The list file seen through its reading buffer: bytes are taken from the buffer and the
// buffer is refilled from the source whenever it is used up, so a file of any length is
// read in blocks of at most kBufferSize bytes.
class LineReader {
public:
    explicit LineReader(ByteSource& source) : source_(source) {}

    // Collects up to the next CR or Ctrl-Z or the end of the file. A CR is taken with an
    // LF right after it; a Ctrl-Z is left in place, so the data never goes past it.
    AnsiString ReadLine() {
        AnsiString name;
        while (Available()) {
            const char* from = buffer_ + pos_;
            const char* end = buffer_ + end_;
            const char* stop = from;
            while (stop != end && *stop != kCR && *stop != kCtrlZ) ++stop;
            name.append(from, stop);
            pos_ = static_cast<std::size_t>(stop - buffer_);
            if (stop == end) continue;
            if (*stop == kCR) {
                ++pos_;
                if (Available() && buffer_[pos_] == kLF) ++pos_;
            }
            break;
        }
        return name;
    }

    // Takes no byte; may have to refill the buffer to see the next one.
    bool AtEndOfData() { return !Available() || buffer_[pos_] == kCtrlZ; }

private:
    static constexpr std::size_t kBufferSize = 128;

    // True when a byte is at the read position, refilling the used-up buffer first.
    // The end of the file is not remembered: every look past it asks the source again.
    bool Available() {
        if (pos_ < end_) return true;
        pos_ = 0;
        end_ = 0;
        end_ = source_.Read(buffer_, kBufferSize);
        return end_ > 0;
    }

    ByteSource& source_;
    char buffer_[kBufferSize];
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

} // namespace

AnsiString ReadNames(ByteSource& source, const std::function<void(const AnsiString&)>& append) {
    LineReader reader(source);
    try {
        // Even data of no bytes gives this first, empty, name.
        AnsiString first = reader.ReadLine();
        append(first);
        while (!reader.AtEndOfData()) append(reader.ReadLine());
        return first;
    } catch (const std::bad_alloc&) {
        // A line too long to hold, or a list too long to take it: the names appended so
        // far stay.
        throw EOutOfResources(messages::kCannotInsertLine);
    }
}
