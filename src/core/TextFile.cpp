#include "TextFile.h"

#include "Exception.h"
#include "Messages.h"

#include <cerrno>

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
    default:
        return errnoValue;
    }
}

void RaiseInOutError(int code) { throw EInOutError(code, messages::InOutErrorMessage(code)); }

AnsiString ReadNamesFromFile(const AnsiString& path,
                             const std::function<void(const AnsiString&)>& append) {
    // A failure before Close leaves the closing to the destructor.
    TextFile file(path);
    AnsiString first = ReadNames(file, append);
    file.Close();
    return first;
}
