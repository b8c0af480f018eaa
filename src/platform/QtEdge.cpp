#include "QtEdge.h"

#include "Cp932.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QPalette>

#include <algorithm>

QString ToQString(const AnsiString& bytes) {
    return QString::fromStdString(cp932::ToUtf8(UpToNul(bytes)));
}

bool FromQString(const QString& text, AnsiString& out, QString* bad) {
    auto r = cp932::FromUtf8(text.toStdString());
    if (!r.ok()) {
        if (bad) *bad = QString::fromStdString(*r.unencodable);
        return false;
    }
    out = std::move(r.bytes);
    return true;
}

namespace {

constexpr int kMaxFontPixels = 32767;

// The Windows system colours the program uses, by index, taken from the application's
// palette so that they follow the desktop's theme.
QColor SystemColor(int index) {
    const QPalette pal = QApplication::palette();
    switch (index) {
    case 5:
        return pal.color(QPalette::Active, QPalette::Base); // clWindow
    case 8:
        return pal.color(QPalette::Active, QPalette::Text); // clWindowText
    case 15:
        return pal.color(QPalette::Active, QPalette::Button); // clBtnFace
    case 16:
        return pal.color(QPalette::Active, QPalette::Dark); // clBtnShadow
    case 20:
        return pal.color(QPalette::Active, QPalette::Light); // clBtnHighlight
    case 24:
        return pal.color(QPalette::Active, QPalette::ToolTipBase); // clInfoBk
    case 18:
        return pal.color(QPalette::Active, QPalette::ButtonText); // clBtnText
    default:
        return pal.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace

TColor ColorToRGB(TColor color) {
    if (!IsSysColor(color)) return color;
    return FromQColor(SystemColor(color & 0xFF));
}

QColor ToQColor(TColor color) {
    TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

namespace {

// The first of a face's stand-ins that the system has, or an empty name; looked up once a
// face, as every window and label asks again. A family the system lists by that very name
// is taken without asking fontconfig to resolve the name (which costs as much as loading a
// face); other names, such as a face's name in another language, are still resolved.
QString InstalledStandIn(const QString& face, const QStringList& standIns) {
    static QHash<QString, QString> chosen;
    auto it = chosen.constFind(face);
    if (it == chosen.constEnd()) {
        const QStringList listed = QFontDatabase::families();
        auto found = std::find_if(standIns.begin(), standIns.end(), [&](const QString& s) {
            return listed.contains(s, Qt::CaseInsensitive) || QFontDatabase::hasFamily(s);
        });
        it = chosen.insert(face, found != standIns.end() ? *found : QString());
    }
    return *it;
}

QFont MakeQFont(const TFont& font, bool drawing) {
    QFont f;
    const QString face = ToQString(font.Name());
    // A Windows face that this system lacks goes straight to its stand-ins: asking for the
    // missing face first makes fontconfig sort every font on the system.
    const QStringList standIns = QFont::substitutes(face);
    if (standIns.isEmpty()) {
        f.setFamily(face);
    } else if (drawing) {
        // One family only: a list of several makes Qt ask fontconfig for the fallback
        // fonts of every script the text holds as soon as it is laid out (~2.5 M
        // instructions each); with one family they are asked for only when a glyph lacks.
        const QString installed = InstalledStandIn(face, standIns);
        if (!installed.isEmpty())
            f.setFamily(installed);
        else
            f.setFamilies(standIns + QStringList{face});
    } else {
        f.setFamilies(standIns + QStringList{face});
    }
    // No glyph is drawn larger than the largest window; a stored size of billions of
    // points would only exhaust the rasteriser.
    const int h = std::clamp(font.Height(), -kMaxFontPixels, kMaxFontPixels);
    if (h < 0) {
        // A character height: the em size without internal leading, as Windows takes it.
        f.setPixelSize(-h);
    } else if (h > 0) {
        // A cell height: scale the em so that ascent + descent fits it.
        f.setPixelSize(h);
        QFontMetricsF m(f);
        qreal cell = m.ascent() + m.descent();
        if (cell > 0) f.setPixelSize(std::max(1, qRound(qreal(h) * h / cell)));
    }
    f.setBold(font.Style() & fsBold);
    f.setItalic(font.Style() & fsItalic);
    f.setUnderline(font.Style() & fsUnderline);
    f.setStrikeOut(font.Style() & fsStrikeOut);
    if (font.Pitch() == fpFixed) f.setFixedPitch(true);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

QFont ToQFont(const TFont& font) { return MakeQFont(font, false); }

QFont ToDrawingQFont(const TFont& font) { return MakeQFont(font, true); }

void RegisterFontSubstitutions() {
    // Windows' Japanese faces, in their own names; the stored face name stays unchanged.
    const QStringList proportional{u"IPAPGothic"_qs, u"IPA Pゴシック"_qs, u"Noto Sans CJK JP"_qs};
    const QStringList fixed{u"IPAGothic"_qs, u"IPAゴシック"_qs, u"Noto Sans Mono CJK JP"_qs};
    QFont::insertSubstitutions(u"ＭＳ Ｐゴシック"_qs, proportional);
    QFont::insertSubstitutions(u"MS PGothic"_qs, proportional);
    QFont::insertSubstitutions(u"ＭＳ ゴシック"_qs, fixed);
    QFont::insertSubstitutions(u"MS Gothic"_qs, fixed);
    QFont::insertSubstitutions(u"MS Sans Serif"_qs, proportional);
}
