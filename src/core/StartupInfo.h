#pragma once

// Show requests of the process start-up information, with the numbers Windows gives them.
// (windows.h defines the same names as macros: include it after this header.)
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWDEFAULT = 10;

// The show request that the program's starter passed in the process start-up
// information: SW_SHOWMAXIMIZED, SW_SHOWMINNOACTIVE or anything else for normal.
int StartupShowCommand();
