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
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR 5, EIO 30 (read fault), and the other errors with
// a Win32 counterpart; any other errno is kForeignErrorBase plus its number, which no
// system code and so no message of the table can be.
inline constexpr int kForeignErrorBase = 0x20000000;
int SystemErrorCode(int errnoValue);

// The open found something that is not a plain file (a pipe, a device, a socket): reading
// it could wait for ever or never end. ERROR_CANT_ACCESS_FILE.
inline constexpr int kNotAFileCode = 1920;

// Throws the EInOutError for a system error code, with the message of the file failures;
// cause, for the log, is what the system said when the code loses it (an errno's text).
[[noreturn]] void RaiseInOutError(int code, AnsiString cause = {});

// Opens the list file, divides it into names for append (ReadNames), closes it and gives
// the first name. A failure at any point is raised at once; the file is released in any case.
AnsiString ReadNamesFromFile(const AnsiString& path,
                             const std::function<void(const AnsiString&)>& append);
