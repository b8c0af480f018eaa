/*
 * Every TFont setter stores a new value and calls Changed only when it differs, so OnChange fires
 * once for each real change. Size and SetSize convert between points and pixel height through
 * Screen::PixelsPerInch.
 */
#include "TFont.h"

#include "MulDiv.h"
#include "Screen.h"

void TFont::SetName(const AnsiString& name) {
    AnsiString n = UpToNul(name);
    if (n.empty()) return;
    // The name is cut before the comparison, so a long name that matches the current face once cut
    // changes nothing.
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

// At 96 pixels per inch, a height of -11 gives -MulDiv(-11, 72, 96), which is 8 points.
int TFont::Size() const { return -MulDiv(height_, 72, Screen::PixelsPerInch); }

void TFont::SetSize(int points) { SetHeight(-MulDiv(points, Screen::PixelsPerInch, 72)); }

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
    // An equal font returns early without firing OnChange; any difference fires it once for all
    // six fields.
    if (*this == other) return;
    name_ = other.name_;
    height_ = other.height_;
    color_ = other.color_;
    style_ = other.style_;
    pitch_ = other.pitch_;
    charset_ = other.charset_;
    Changed();
}
