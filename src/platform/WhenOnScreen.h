#pragma once

#include <functional>

class TForm;

// Runs done once the form is on the screen for the first time: shown, placed where the
// window system puts it, and drawn. A form already on the screen runs it at the next turn
// of the event loop.
void WhenOnScreen(TForm& form, std::function<void()> done);
