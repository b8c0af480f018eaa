#pragma once

#include "AnsiString.h"

class Exception;

// The causes behind the store's and the owner list's failures, for whoever looks into
// them: the boxes show only the program's own messages. Logged in the categories
// "plaqo.store" and "plaqo.list", which are off until QT_LOGGING_RULES turns them on
// (QT_LOGGING_RULES='plaqo.*=true').

// A store failure on its way to the user's box.
void LogStoreFailure(const Exception& e);
// No settings were read: the key or the store could not be opened (a first start, too).
void LogStoreNotRead(const AnsiString& cause);
// The owner list at path (as the program names it, relative to the current directory)
// failed.
void LogListFailure(const Exception& e, const AnsiString& path);
