#pragma once

// Takes the hint off the screen at once: the pointer has left the control it belongs to.
// (Qt's own hint lingers a third of a second after that.)
void HideHintNow();
