/*
 * Computes a*b/c in 64 bits and rounds the magnitude half up: MulDiv(5,1,2) gives 3, and
 * MulDiv(-5,1,2) gives -3.
 */
#include "MulDiv.h"

#include <cstdint>
#include <cstdlib>

int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    std::int64_t p = static_cast<std::int64_t>(a) * b;
    bool negative = (p < 0) != (c < 0);
    std::int64_t ap = std::llabs(p), ac = std::llabs(static_cast<std::int64_t>(c));
    std::int64_t q = (ap + ac / 2) / ac;
    if (negative) q = -q;
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}
