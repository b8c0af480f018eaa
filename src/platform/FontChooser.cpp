#include "FontChooser.h"

#include "MulDiv.h"
#include "QtEdge.h"
#include "Screen.h"
#include "TaskModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr int kSymbolCharset = 2;

struct Script {
    int charset;
    const char16_t* name;
};

// In the order the script list shows them: a face's own East Asian script before Latin,
// so that a Japanese face opens on 日本語 when the font's character set is not listed.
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

struct NamedColor {
    TColor color;
    const char16_t* name;
};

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
constexpr int kMaxSize = 1638;

struct StyleEntry {
    TFontStyles style;
    const char16_t* name;
};

constexpr std::array<StyleEntry, 4> kStyles{{
    {0, u"標準"},
    {fsItalic, u"斜体"},
    {fsBold, u"太字"},
    {fsBold | fsItalic, u"太字 斜体"},
}};

const QString kSampleText = u"AaBbｱｧあア亜"_qs;

// The faces the program's layouts name, which Windows has and this system may lack.
constexpr const char16_t* kLayoutFaces[] = {u"ＭＳ Ｐゴシック", u"ＭＳ ゴシック"};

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

// The character sets whose text the face can draw. Qt knows Latin only as a whole; the
// Latin code pages of the system are told apart by letters that only they need.
QList<int> CharsetsOf(const QString& face) {
    QString family = face;
    if (!QFontDatabase::hasFamily(family)) family = QFontInfo(QFont(face)).family();
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    QList<int> sets;
    for (QFontDatabase::WritingSystem ws : systems) {
        switch (ws) {
        case QFontDatabase::Latin: {
            sets << ANSI_CHARSET;
            const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::Latin);
            if (Covers(raw, {0x011F, 0x0131, 0x015F})) sets << 162;
            if (Covers(raw, {0x0151, 0x0159, 0x010D})) sets << 238;
            if (Covers(raw, {0x0117, 0x0173, 0x012F})) sets << 186;
            break;
        }
        case QFontDatabase::Greek:
            sets << 161;
            break;
        case QFontDatabase::Cyrillic:
            sets << 204;
            break;
        case QFontDatabase::Hebrew:
            sets << 177;
            break;
        case QFontDatabase::Arabic:
            sets << 178;
            break;
        case QFontDatabase::Vietnamese:
            sets << 163;
            break;
        case QFontDatabase::Thai:
            sets << 222;
            break;
        case QFontDatabase::Japanese:
            sets << SHIFTJIS_CHARSET;
            break;
        case QFontDatabase::Korean:
            sets << 129;
            break;
        case QFontDatabase::SimplifiedChinese:
            sets << 134;
            break;
        case QFontDatabase::TraditionalChinese:
            sets << 136;
            break;
        case QFontDatabase::Symbol:
            sets << kSymbolCharset;
            break;
        default:
            break;
        }
    }
    if (sets.isEmpty()) sets << ANSI_CHARSET;
    return sets;
}

QIcon Swatch(TColor color) {
    QPixmap pm(24, 12);
    pm.fill(ToQColor(color));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

AnsiString BytesOf(const QListWidgetItem* item) {
    const QByteArray b = item->data(Qt::UserRole).toByteArray();
    return AnsiString(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace

// The sample box: the sample text in the current choice, centred and clipped.
class FontSample : public QWidget {
public:
    explicit FontSample(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 56); }

    void Show(const QFont& font, const QColor& color) {
        font_ = font;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setClipRect(rect());
        p.setFont(font_);
        p.setPen(color_);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, kSampleText);
    }

private:
    QFont font_;
    QColor color_;
};

FontChooser::FontChooser(const TFont& font, QWidget* parent) : QDialog(parent), given_(font) {
    setWindowTitle(u"フォント"_qs);
    setObjectName(u"FontChooser"_qs);

    const int h = given_.Height();
    givenSize_ = std::max(1, MulDiv(std::abs(h), 72, Screen::PixelsPerInch));

    auto* faceLabel = new QLabel(u"フォント名(&F):"_qs, this);
    faceEdit_ = new QLineEdit(this);
    faceEdit_->setObjectName(u"faceEdit"_qs);
    faceList_ = new QListWidget(this);
    faceList_->setObjectName(u"faceList"_qs);
    faceLabel->setBuddy(faceEdit_);

    auto* styleLabel = new QLabel(u"スタイル(&Y):"_qs, this);
    styleEdit_ = new QLineEdit(this);
    styleEdit_->setObjectName(u"styleEdit"_qs);
    styleEdit_->setReadOnly(true);
    styleList_ = new QListWidget(this);
    styleList_->setObjectName(u"styleList"_qs);
    styleLabel->setBuddy(styleList_);

    auto* sizeLabel = new QLabel(u"サイズ(&S):"_qs, this);
    sizeEdit_ = new QLineEdit(this);
    sizeEdit_->setObjectName(u"sizeEdit"_qs);
    sizeEdit_->setValidator(new QIntValidator(1, kMaxSize, sizeEdit_));
    sizeList_ = new QListWidget(this);
    sizeList_->setObjectName(u"sizeList"_qs);
    sizeLabel->setBuddy(sizeEdit_);

    faceList_->setFixedWidth(190);
    styleList_->setFixedWidth(110);
    sizeList_->setFixedWidth(64);
    for (QListWidget* l : {faceList_, styleList_, sizeList_}) l->setFixedHeight(130);

    auto* ok = new QPushButton(u"OK"_qs, this);
    ok->setObjectName(u"ok"_qs);
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"キャンセル"_qs, this);
    cancel->setObjectName(u"cancel"_qs);
    connect(ok, &QPushButton::clicked, this, &FontChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &FontChooser::reject);

    auto* effects = new QGroupBox(u"文字飾り"_qs, this);
    strikeOut_ = new QCheckBox(u"取り消し線(&K)"_qs, effects);
    strikeOut_->setObjectName(u"strikeOut"_qs);
    underline_ = new QCheckBox(u"下線(&U)"_qs, effects);
    underline_->setObjectName(u"underline"_qs);
    auto* colorLabel = new QLabel(u"色(&C):"_qs, effects);
    colorBox_ = new QComboBox(effects);
    colorBox_->setObjectName(u"colorBox"_qs);
    colorLabel->setBuddy(colorBox_);
    auto* effectsLay = new QVBoxLayout(effects);
    effectsLay->addWidget(strikeOut_);
    effectsLay->addWidget(underline_);
    effectsLay->addSpacing(6);
    effectsLay->addWidget(colorLabel);
    effectsLay->addWidget(colorBox_);
    effectsLay->addStretch();

    auto* sampleBox = new QGroupBox(u"サンプル"_qs, this);
    sample_ = new FontSample(sampleBox);
    sample_->setObjectName(u"sample"_qs);
    auto* sampleLay = new QVBoxLayout(sampleBox);
    sampleLay->addWidget(sample_);

    auto* scriptLabel = new QLabel(u"文字セット(&R):"_qs, this);
    scriptBox_ = new QComboBox(this);
    scriptBox_->setObjectName(u"scriptBox"_qs);
    scriptLabel->setBuddy(scriptBox_);

    auto* right = new QVBoxLayout;
    right->addWidget(sampleBox, 1);
    right->addWidget(scriptLabel);
    right->addWidget(scriptBox_);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* grid = new QGridLayout(this);
    grid->addWidget(faceLabel, 0, 0);
    grid->addWidget(styleLabel, 0, 1);
    grid->addWidget(sizeLabel, 0, 2);
    grid->addWidget(faceEdit_, 1, 0);
    grid->addWidget(styleEdit_, 1, 1);
    grid->addWidget(sizeEdit_, 1, 2);
    grid->addWidget(faceList_, 2, 0);
    grid->addWidget(styleList_, 2, 1);
    grid->addWidget(sizeList_, 2, 2);
    grid->addLayout(buttons, 1, 3, 2, 1);
    grid->addWidget(effects, 3, 0);
    grid->addLayout(right, 3, 1, 1, 3);
    grid->setRowMinimumHeight(3, 120);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    for (const StyleEntry& s : kStyles) {
        auto* item = new QListWidgetItem(QString::fromUtf16(s.name), styleList_);
        item->setData(Qt::UserRole, s.style);
    }
    const int givenStyle = given_.Style() & (fsBold | fsItalic);
    for (int i = 0; i < styleList_->count(); ++i)
        if (styleList_->item(i)->data(Qt::UserRole).toInt() == givenStyle) {
            styleList_->setCurrentRow(i);
            styleEdit_->setText(styleList_->item(i)->text());
        }

    for (int s : kSizes) new QListWidgetItem(QString::number(s), sizeList_);
    sizeEdit_->setText(QString::number(givenSize_));
    SizeTyped(sizeEdit_->text());

    strikeOut_->setChecked(given_.Style() & fsStrikeOut);
    underline_->setChecked(given_.Style() & fsUnderline);

    // The colour goes in as it is; one that is not in the list is shown as its own entry.
    int colorIndex = -1;
    for (const NamedColor& c : kColors) {
        colorBox_->addItem(Swatch(c.color), QString::fromUtf16(c.name), c.color);
        if (c.color == given_.Color()) colorIndex = colorBox_->count() - 1;
    }
    if (colorIndex < 0) {
        const TColor rgb = ColorToRGB(given_.Color());
        colorBox_->addItem(Swatch(rgb), u"カスタム"_qs, rgb);
        colorIndex = colorBox_->count() - 1;
    }
    colorBox_->setCurrentIndex(colorIndex);

    FillFaces();

    // Only the user's own confirmations count, even of the entry already shown.
    connect(colorBox_, &QComboBox::activated, this, [this] { colorMark_ = true; });
    connect(scriptBox_, &QComboBox::activated, this, [this] { scriptMark_ = true; });

    connect(faceList_, &QListWidget::currentRowChanged, this, &FontChooser::FaceRowChanged);
    connect(faceEdit_, &QLineEdit::textEdited, this, &FontChooser::FaceTyped);
    // A click takes the row, the highlighted one included.
    connect(faceList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { faceEdit_->setText(item->text()); });
    connect(styleList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) styleEdit_->setText(styleList_->item(row)->text());
        UpdateSample();
    });
    connect(sizeList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!syncing_ && row >= 0) sizeEdit_->setText(sizeList_->item(row)->text());
        UpdateSample();
    });
    connect(sizeEdit_, &QLineEdit::textEdited, this, &FontChooser::SizeTyped);
    connect(strikeOut_, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
    connect(underline_, &QCheckBox::toggled, this, &FontChooser::UpdateSample);
    connect(colorBox_, &QComboBox::currentIndexChanged, this, &FontChooser::UpdateSample);

    UpdateSample();
    faceEdit_->setFocus();
    faceEdit_->selectAll();
}

void FontChooser::FillFaces() {
    struct Face {
        QString name;
        AnsiString bytes;
    };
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
    const QString givenName = ToQString(given_.Name());
    if (!known(givenName)) faces.push_back({givenName, given_.Name()});
    for (const char16_t* face : kLayoutFaces) {
        const QString name = QString::fromUtf16(face);
        AnsiString bytes;
        if (!known(name) && FromQString(name, bytes)) faces.push_back({name, bytes});
    }
    std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });

    for (const Face& f : faces) {
        auto* item = new QListWidgetItem(f.name, faceList_);
        item->setData(Qt::UserRole, QByteArray(f.bytes.data(), qsizetype(f.bytes.size())));
    }
    QListWidgetItem* given = FaceItemNamed(givenName);
    syncing_ = true;
    faceList_->setCurrentItem(given);
    syncing_ = false;
    faceEdit_->setText(given->text());
    FillScripts();
}

void FontChooser::FillScripts() {
    const int keep = scriptBox_->count() ? scriptBox_->currentData().toInt() : given_.Charset();
    scriptBox_->clear();
    const QListWidgetItem* item = faceList_->currentItem();
    if (!item) return;
    const QList<int> sets = CharsetsOf(item->text());
    for (const Script& s : kScripts)
        if (sets.contains(s.charset)) scriptBox_->addItem(QString::fromUtf16(s.name), s.charset);
    const int i = scriptBox_->findData(keep);
    scriptBox_->setCurrentIndex(i >= 0 ? i : 0);
}

void FontChooser::FaceRowChanged() {
    QListWidgetItem* item = faceList_->currentItem();
    if (!syncing_ && item) faceEdit_->setText(item->text());
    FillScripts();
    UpdateSample();
}

void FontChooser::FaceTyped(const QString& text) {
    // Typing on completes the name from the list, the completed part selected so that the
    // next key replaces it; deleting does not complete again.
    const bool typedOn = text.size() > typedFace_.size();
    typedFace_ = text;
    if (text.isEmpty()) return;
    for (int i = 0; i < faceList_->count(); ++i) {
        const QString name = faceList_->item(i)->text();
        if (name.startsWith(text, Qt::CaseInsensitive)) {
            syncing_ = true;
            faceList_->setCurrentRow(i);
            faceList_->scrollToItem(faceList_->item(i), QAbstractItemView::PositionAtTop);
            syncing_ = false;
            if (typedOn && faceEdit_->cursorPosition() == text.size()) {
                faceEdit_->setText(name);
                faceEdit_->setSelection(int(name.size()), int(text.size() - name.size()));
            }
            return;
        }
    }
}

void FontChooser::SizeTyped(const QString& text) {
    const auto found = sizeList_->findItems(text, Qt::MatchExactly);
    syncing_ = true;
    if (found.isEmpty())
        sizeList_->setCurrentRow(-1);
    else
        sizeList_->setCurrentItem(found.first());
    syncing_ = false;
    UpdateSample();
}

QListWidgetItem* FontChooser::FaceItemNamed(const QString& name) const {
    for (int i = 0; i < faceList_->count(); ++i)
        if (faceList_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return faceList_->item(i);
    return nullptr;
}

int FontChooser::ChosenSize() const {
    bool ok = false;
    const int size = sizeEdit_->text().toInt(&ok);
    return ok && size >= 1 && size <= kMaxSize ? size : givenSize_;
}

TFontStyles FontChooser::ChosenStyle() const {
    TFontStyles s = 0;
    if (const QListWidgetItem* item = styleList_->currentItem())
        s = static_cast<TFontStyles>(item->data(Qt::UserRole).toInt());
    if (underline_->isChecked()) s |= fsUnderline;
    if (strikeOut_->isChecked()) s |= fsStrikeOut;
    return s;
}

FontChoice FontChooser::Choice() const {
    FontChoice c;
    if (const QListWidgetItem* item = faceList_->currentItem()) c.face = BytesOf(item);
    const int size = ChosenSize();
    // The size shown at the start stands for the given height itself, so that a font
    // confirmed unchanged keeps its height exactly.
    c.height = size == givenSize_ ? given_.Height() : -MulDiv(size, Screen::PixelsPerInch, 72);
    c.style = ChosenStyle();
    c.charset = scriptBox_->currentData().toInt();
    c.color = colorBox_->currentData().toInt();
    c.colorMark = colorMark_;
    c.scriptMark = scriptMark_;
    return c;
}

void FontChooser::UpdateSample() {
    const QListWidgetItem* item = faceList_->currentItem();
    if (!item) return;
    TFont f;
    f.SetName(BytesOf(item));
    f.SetHeight(-MulDiv(ChosenSize(), Screen::PixelsPerInch, 72));
    f.SetStyle(ChosenStyle());
    sample_->Show(ToQFont(f), ToQColor(colorBox_->currentData().toInt()));
}

void FontChooser::accept() {
    QListWidgetItem* item = FaceItemNamed(faceEdit_->text());
    if (!item) {
        QMessageBox::warning(this, windowTitle(),
                             u"この名前のフォントはありません。\n"
                             u"フォント名の一覧からフォントを選んでください。"_qs);
        faceEdit_->setFocus();
        faceEdit_->selectAll();
        return;
    }
    if (item != faceList_->currentItem()) faceList_->setCurrentItem(item);
    if (!sizeEdit_->hasAcceptableInput()) {
        QMessageBox::warning(this, windowTitle(),
                             u"サイズは 1 から %1 までの数値で指定してください。"_qs.arg(kMaxSize));
        sizeEdit_->setFocus();
        sizeEdit_->selectAll();
        return;
    }
    QDialog::accept();
}

void FontChooser::showEvent(QShowEvent* event) {
    // Placed before QDialog's own handler, which then leaves the moved dialog alone.
    if (!event->spontaneous()) PlaceStandardDialog(*this);
    QDialog::showEvent(event);
}
