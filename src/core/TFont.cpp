#include "TFont.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

int Screen::PixelsPerInch = 96;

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

void TFont::SetName(const AnsiString& name) {
    AnsiString n = UpToNul(name);
    if (n.empty()) return;
    if (n.size() > kMaxFaceBytes) n.resize(kMaxFaceBytes);
    if (n == name_) return;
    name_ = std::move(n);
    Changed();
}

void TFont::SetHeight(int h) {
    if (h == height_) return;
    height_ = h;
    Changed();
}

namespace {
// -INT_MIN does not exist: it becomes INT_MAX.
int Negated(int v) { return v == INT_MIN ? INT_MAX : -v; }
} // namespace

int TFont::Size() const { return Negated(MulDiv(height_, 72, Screen::PixelsPerInch)); }

void TFont::SetSize(int points) { SetHeight(Negated(MulDiv(points, Screen::PixelsPerInch, 72))); }

void TFont::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}

void TFont::SetStyle(TFontStyles s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TFont::SetPitch(TFontPitch p) {
    if (p == pitch_) return;
    pitch_ = p;
    Changed();
}

void TFont::SetCharset(int cs) {
    if (cs == charset_) return;
    charset_ = cs;
    Changed();
}

void TFont::Assign(const TFont& other) {
    if (*this == other) return;
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    style_ = other.style_;
    pitch_ = other.pitch_;
    charset_ = other.charset_;
    Changed();
}
