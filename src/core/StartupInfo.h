#pragma once

// The show request that the program's starter passed in the process start-up
// information: SW_SHOWMAXIMIZED (3), SW_SHOWMINNOACTIVE (7) or anything else for normal.
int StartupShowCommand();
