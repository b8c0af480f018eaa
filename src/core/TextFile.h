#pragma once

#include "AnsiString.h"
#include "OwnerListReader.h"

#include <functional>

// A file opened for reading only, never created. Every failure is an EInOutError whose
// code is the Win32 system error code (on other systems the errno mapped onto it).
// The destructor releases the file whatever happened; Close reports a failure.
class TextFile : public ByteSource {
public:
    explicit TextFile(const AnsiString& path);
    ~TextFile() override;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    std::size_t Read(char* buffer, std::size_t max) override;
    void Close();

private:
    struct Handle;
    Handle* handle_;
};

// The Win32 code for an errno of this system: ENOENT 2, ENOTDIR and bad names 3,
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR 5; anything else stays the errno number.
int SystemErrorCode(int errnoValue);

// Throws the EInOutError for a system error code, with the message of the file failures.
[[noreturn]] void RaiseInOutError(int code);

// Opens the list file, divides it into names for append (ReadNames), closes it and gives
// the first name. A failure at any point is raised at once; the file is released in any case.
AnsiString ReadNamesFromFile(const AnsiString& path,
                             const std::function<void(const AnsiString&)>& append);
