#pragma once

// Win32's MulDiv: a * b / c of the exact product, rounded to nearest, halves away from
// zero; -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);
