#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <functional>

// A source of the list file's bytes, taken block by block. Read gives 0 at the end of
// the file and throws EInOutError on a failure.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(char* buffer, std::size_t max) = 0;
};

// Divides the bytes into names and hands each to append, in file order; gives the first
// name. A name ends at CR (with an LF right after it); a lone LF belongs to the name; the
// first Ctrl-Z or the end of the file ends the data; no data at all is one empty name.
// Bytes are taken through a 128-byte buffer. A throw from source or append ends the
// reading there; running out of memory, in the reading or in append, is EOutOfResources
// "行を挿入できません".
AnsiString ReadNames(ByteSource& source, const std::function<void(const AnsiString&)>& append);
