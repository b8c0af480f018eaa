#pragma once

// The screen's pixels per logical inch, taken once at start; every font of the program
// converts size and height with this one value.
struct Screen {
    static int PixelsPerInch;
};
