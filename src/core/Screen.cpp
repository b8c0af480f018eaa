/*
 * Defines the one shared pixels-per-inch value, starting at 96.
 */
#include "Screen.h"

int Screen::PixelsPerInch = 96;
