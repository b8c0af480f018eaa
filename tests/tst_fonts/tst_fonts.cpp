// The font rules that need no window: MulDiv's rounding, sizes and heights at the screen's
// pixels per inch, and how face names compare.

#include "FaceName.h"
#include "MulDiv.h"
#include "Screen.h"
#include "TFont.h"

#include "check.h"

#include <climits>

CASE("MulDiv rounds the exact product to nearest, halves away from zero") {
    struct Row {
        int a, b, c, result;
    };
    const Row rows[] = {
        {12, 96, 96, 12},
        {-12, 120, 96, -15},
        {9, 72, 96, 7},    // 6.75
        {10, 72, 96, 8},   // 7.5: up
        {-10, 72, 96, -8}, // -7.5: away from zero
        {10, -72, 96, -8}, // the sign of any operand
        {10, 72, -96, -8},
        {-10, -72, -96, -8},
        {11, 72, 96, 8}, // 8.25
        {5, 1, 2, 3},    // 2.5
        {-5, 1, 2, -3},
        {4, 1, 3, 1}, // 1.33
        {0, 5, 7, 0},
        {INT_MAX, 2, 2, INT_MAX}, // the product does not overflow
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, 2, 1, -1}, // the result does not fit
        {INT_MIN, 1, 1, INT_MIN},
        {7, 3, 0, -1}, // division by zero
    };
    for (const Row& r : rows) CHECK_EQ(MulDiv(r.a, r.b, r.c), r.result);
}

CASE("size in points is a view of the height at the screen's pixels per inch") {
    struct Row {
        int ppi, height, size;
    };
    const Row rows[] = {
        {96, -12, 9},  {96, -64, 48},  {96, -11, 8},  {96, -15, 11},
        {120, -15, 9}, {120, -16, 10}, {144, -12, 6}, {96, 12, -9}, // a cell height
    };
    const int ppi = Screen::PixelsPerInch;
    for (const Row& r : rows) {
        Screen::PixelsPerInch = r.ppi;
        TFont f;
        f.SetHeight(r.height);
        CHECK_EQ(f.Size(), r.size);
    }
    Screen::PixelsPerInch = 120;
    TFont f;
    f.SetSize(9);
    CHECK_EQ(f.Height(), -15);
    Screen::PixelsPerInch = ppi;
}

CASE("face names compare as the system compares them") {
    struct Row {
        AnsiString a, b;
        bool same;
    };
    const Row rows[] = {
        {"IPAPGothic", "ipapGOTHIC", true},
        {"ＭＳ Ｐゴシック"_sj, "ＭＳ Ｐゴシック"_sj, true},
        {"ＭＳ Ｐゴシック"_sj, "MS PGothic", false},
        // ア is 83 41 and ヂ 83 61: their trail bytes differ only as 'A' and 'a' do.
        {"IPAア"_sj, "IPAヂ"_sj, false},
        {"DejaVu Sans", "DejaVu Sans Mono", false},
        {"@A", "`A", false},
    };
    for (const Row& r : rows) {
        CHECK_EQ(SameFaceName(r.a, r.b), r.same);
        CHECK_EQ(SameFaceName(r.b, r.a), r.same);
    }
}

CHECK_MAIN()
