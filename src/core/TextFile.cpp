#include "TextFile.h"

#include "Exception.h"
#include "Messages.h"

#include <cerrno>
#include <utility>

int SystemErrorCode(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return 2; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
    case ENAMETOOLONG:
#ifdef ELOOP
    case ELOOP:
#endif
        return 3; // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE:
        return 4; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5; // ERROR_ACCESS_DENIED
    case EBADF:
        return 6; // ERROR_INVALID_HANDLE
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case EIO:
        return 30; // ERROR_READ_FAULT
#ifdef ETXTBSY
    case ETXTBSY:
#endif
    case EBUSY:
        return 32; // ERROR_SHARING_VIOLATION
    case EINVAL:
        return 87; // ERROR_INVALID_PARAMETER
    case ENOSPC:
        return 112; // ERROR_DISK_FULL
    default:
        // Bit 29 marks a code as not the system's own, so no errno number can pass for
        // one of the codes the messages are chosen by (100 would read "end of file").
        return kForeignErrorBase | (errnoValue & 0xFFFF);
    }
}

void RaiseInOutError(int code, AnsiString cause) {
    EInOutError e(code, messages::InOutErrorMessage(code));
    e.Cause = std::move(cause);
    throw e;
}

AnsiString ReadNamesFromFile(const AnsiString& path,
                             const std::function<void(const AnsiString&)>& append) {
    // A failure before Close leaves the closing to the destructor.
    TextFile file(path);
    AnsiString first = ReadNames(file, append);
    file.Close();
    return first;
}
