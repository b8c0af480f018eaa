#pragma once

// Picking the window system before the application object exists, so that Qt never
// aborts for want of one.

// Chooses the platform Qt is to use: X11 (through XWayland in a Wayland session) when an
// X display can be reached, since the plate needs what X11 gives it (its own position,
// no taskbar entry of its own, the application window); native Wayland only where no X
// display is; a platform asked for that is neither (offscreen, vnc, ...) as asked.
// False when no display can be opened.
bool ChooseDisplay();

// The one line on standard error, in Japanese and English, when no display can be opened.
void ReportNoDisplay();
