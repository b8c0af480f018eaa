#include "WindowSystem.h"

// A Windows session always has its desktop.
bool ChooseWindowSystem() { return true; }
