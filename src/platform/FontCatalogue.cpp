#include "FontCatalogue.h"

#include "QtEdge.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <utility>

namespace fontcatalogue {

namespace {

constexpr int kSymbolCharset = 2;

constexpr std::array<Script, 15> kScripts{{
    {SHIFTJIS_CHARSET, u"日本語"},
    {134, u"簡体字中国語"},
    {136, u"繁体字中国語"},
    {129, u"ハングル"},
    {ANSI_CHARSET, u"欧文"},
    {161, u"ギリシャ語"},
    {162, u"トルコ語"},
    {238, u"中欧"},
    {204, u"キリル"},
    {186, u"バルト"},
    {177, u"ヘブライ語"},
    {178, u"アラビア語"},
    {163, u"ベトナム語"},
    {222, u"タイ語"},
    {kSymbolCharset, u"シンボル"},
}};

constexpr std::array<NamedColor, 16> kColors{{
    {clBlack, u"黒"},
    {clMaroon, u"栗色"},
    {clGreen, u"緑"},
    {clOlive, u"オリーブ"},
    {clNavy, u"濃紺"},
    {clPurple, u"紫"},
    {clTeal, u"青緑"},
    {clGray, u"灰色"},
    {clSilver, u"銀色"},
    {clRed, u"赤"},
    {clLime, u"黄緑"},
    {clYellow, u"黄"},
    {clBlue, u"青"},
    {clFuchsia, u"赤紫"},
    {clAqua, u"水色"},
    {clWhite, u"白"},
}};

constexpr std::array<int, 16> kSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

constexpr std::array<StyleEntry, 4> kStyles{{
    {0, u"標準"},
    {fsItalic, u"斜体"},
    {fsBold, u"太字"},
    {fsBold | fsItalic, u"太字 斜体"},
}};

// Qt names a family that several foundries provide as "Family [foundry]"; the system
// knows only the family.
QString WithoutFoundry(const QString& family) {
    if (!family.endsWith(u']')) return family;
    const qsizetype p = family.lastIndexOf(u" ["_qs);
    return p > 0 ? family.left(p) : family;
}

bool Covers(const QRawFont& raw, std::initializer_list<char32_t> chars) {
    return std::all_of(chars.begin(), chars.end(),
                       [&](char32_t c) { return raw.supportsCharacter(static_cast<uint>(c)); });
}

// The faces the program's layouts name, which Windows has and this system may lack.
constexpr const char16_t* kLayoutFaces[] = {u"ＭＳ Ｐゴシック", u"ＭＳ ゴシック"};

} // namespace

std::span<const Script> Scripts() { return kScripts; }
std::span<const NamedColor> Colors() { return kColors; }
std::span<const int> Sizes() { return kSizes; }
std::span<const StyleEntry> Styles() { return kStyles; }

std::vector<Face> Faces(const AnsiString& given) {
    std::vector<Face> faces;
    auto known = [&](const QString& name) {
        return std::any_of(faces.begin(), faces.end(), [&](const Face& f) {
            return f.name.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    for (const QString& family : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(family)) continue;
        const QString name = WithoutFoundry(family);
        AnsiString bytes;
        // A face whose name the program cannot keep is not offered.
        if (!FromQString(name, bytes) || bytes.empty() || bytes.size() > TFont::kMaxFaceBytes)
            continue;
        if (!known(name)) faces.push_back({name, bytes});
    }
    // The given face and the Windows faces of the program's own layouts stay selectable
    // even where this system knows them only through a stand-in, so that the user can go
    // back to them; choosing one gives back its own bytes.
    const QString givenName = ToQString(given);
    if (!known(givenName)) faces.push_back({givenName, given});
    for (const char16_t* face : kLayoutFaces) {
        const QString name = QString::fromUtf16(face);
        AnsiString bytes;
        if (!known(name) && FromQString(name, bytes)) faces.push_back({name, bytes});
    }
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return faces;
}

QList<int> CharsetsOf(const QString& face) {
    // A face this system lists under another name (a stand-in, or on Windows the English
    // name of a face it lists by its Japanese one) is asked about under the listed name.
    QString family = face;
    if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        family = QFontInfo(QFont(face)).family();
    // The character set of each writing system that has one of its own.
    static const std::pair<QFontDatabase::WritingSystem, int> kCharsets[] = {
        {QFontDatabase::Greek, 161},
        {QFontDatabase::Cyrillic, 204},
        {QFontDatabase::Hebrew, 177},
        {QFontDatabase::Arabic, 178},
        {QFontDatabase::Vietnamese, 163},
        {QFontDatabase::Thai, 222},
        {QFontDatabase::Japanese, SHIFTJIS_CHARSET},
        {QFontDatabase::Korean, 129},
        {QFontDatabase::SimplifiedChinese, 134},
        {QFontDatabase::TraditionalChinese, 136},
        {QFontDatabase::Symbol, kSymbolCharset},
    };
    QList<int> sets;
    for (QFontDatabase::WritingSystem ws : QFontDatabase::writingSystems(family)) {
        if (ws == QFontDatabase::Latin) {
            // Qt knows Latin only as a whole; the Latin code pages of the system are told
            // apart by letters that only they need.
            sets << ANSI_CHARSET;
            const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::Latin);
            if (Covers(raw, {0x011F, 0x0131, 0x015F})) sets << 162;
            if (Covers(raw, {0x0151, 0x0159, 0x010D})) sets << 238;
            if (Covers(raw, {0x0117, 0x0173, 0x012F})) sets << 186;
            continue;
        }
        for (const auto& [system, charset] : kCharsets)
            if (system == ws) sets << charset;
    }
    if (sets.isEmpty()) sets << ANSI_CHARSET;
    return sets;
}

} // namespace fontcatalogue
