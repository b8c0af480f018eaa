#include "DisplayChoice.h"

// A Windows session always has its desktop.
bool ChooseDisplay() { return true; }
