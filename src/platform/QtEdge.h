#pragma once

#include "AnsiString.h"
#include "TColor.h"
#include "TFont.h"

#include <QColor>
#include <QFont>
#include <QString>

// The Qt edge of the platform layer: the program's code page 932 bytes to and from
// QString, its colours to and from QColor, its fonts as QFont.

// For drawing: the text up to its first NUL, decoded.
QString ToQString(const AnsiString& bytes);

// For typed text: false, with the character named in bad, when code page 932 cannot
// hold it; out is then untouched.
bool FromQString(const QString& text, AnsiString& out, QString* bad = nullptr);

// A system colour reference resolved to its present RGB value; RGB stays as it is.
TColor ColorToRGB(TColor color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The Qt font that draws a TFont: face through the start-up substitutions, pixel size
// from the height (a negative height is a character height without internal leading).
QFont ToQFont(const TFont& font);
// The same face as one installed family, for the windows and the controls in them: it
// draws the same glyphs, with less set-up before the first paint.
QFont ToDrawingQFont(const TFont& font);

// Registers the Japanese stand-ins for the Windows faces that this system lacks.
void RegisterFontSubstitutions();
