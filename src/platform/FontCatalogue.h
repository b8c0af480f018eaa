#pragma once

#include "AnsiString.h"
#include "TColor.h"
#include "TFont.h"

#include <QList>
#include <QString>
#include <span>
#include <vector>

// What the font chooser offers, without the dialog: the faces of this system under the
// names the program can keep, the scripts a face covers, the colours, sizes and styles.
namespace fontcatalogue {

struct Script {
    int charset;
    const char16_t* name;
};

struct NamedColor {
    TColor color;
    const char16_t* name;
};

struct StyleEntry {
    TFontStyles style;
    const char16_t* name;
};

struct Face {
    QString name;     // as the list shows it
    AnsiString bytes; // as the font keeps it
};

constexpr int kMaxSize = 1638;

// In the order the script list shows them: a face's own East Asian script before Latin,
// so that a Japanese face opens on 日本語 when the font's character set is not listed.
std::span<const Script> Scripts();
std::span<const NamedColor> Colors();
std::span<const int> Sizes();
std::span<const StyleEntry> Styles();

// The faces of this system whose names code page 932 holds within a face name's length,
// each family once, without its foundry, sorted without regard to case; the given face and
// the Windows faces of the program's layouts among them even when this system knows them
// only through a substitution.
std::vector<Face> Faces(const AnsiString& given);

// The character sets whose text the face can draw.
QList<int> CharsetsOf(const QString& face);

} // namespace fontcatalogue
