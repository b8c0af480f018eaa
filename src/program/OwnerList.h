#pragma once

#include "AnsiString.h"

// Appends every name of the owner list "plaqo.lst" in the current directory to the
// settings dialog's owner box, in file order; gives the first name.
AnsiString ReadOwnerList();
