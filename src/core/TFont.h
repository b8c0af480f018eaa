#pragma once

#include "AnsiString.h"
#include "TColor.h"

#include <functional>

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
enum TFontPitch { fpDefault, fpVariable, fpFixed };

constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SHIFTJIS_CHARSET = 128;

// A font as the program sees it: face name in code page 932, height in pixels (negative
// for a character height), colour, style, pitch and character set. Size in points is a
// view of the height at the screen's pixels per inch.
class TFont {
public:
    static constexpr std::size_t kMaxFaceBytes = 31;

    TFont() = default;
    TFont(const AnsiString& name, int height, int charset, TColor color) {
        SetName(name);
        height_ = height;
        charset_ = charset;
        color_ = color;
    }

    const AnsiString& Name() const { return name_; }
    // Cut to 31 bytes; an empty name leaves the face as it is.
    void SetName(const AnsiString& name);
    int Height() const { return height_; }
    void SetHeight(int h);
    int Size() const;
    void SetSize(int points);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles s);
    TFontPitch Pitch() const { return pitch_; }
    void SetPitch(TFontPitch p);
    int Charset() const { return charset_; }
    void SetCharset(int cs);

    // Takes over face, height, colour, style, pitch and character set.
    void Assign(const TFont& other);
    bool operator==(const TFont& o) const {
        return name_ == o.name_ && height_ == o.height_ && color_ == o.color_ &&
               style_ == o.style_ && pitch_ == o.pitch_ && charset_ == o.charset_;
    }

    // Called after every change, so that the control using the font redraws.
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }

    AnsiString name_ = "MS Sans Serif";
    int height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_ = 0;
    TFontPitch pitch_ = fpDefault;
    int charset_ = DEFAULT_CHARSET;
};
