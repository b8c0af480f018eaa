#include "AppWindow.h"

// On Windows a window owned by another top-level window has no taskbar button of its own;
// the application window is shown without size there.
void SkipTaskbar(QWidget*) {}
void MakeInvisible(QWidget* window) { window->resize(0, 0); }
