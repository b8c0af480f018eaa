/*
 * A font dialog with face, style and size columns, effect boxes, colour, a sample and a script
 * box, filled from the font catalogue and the given TFont. The constructor fills every control
 * before it connects any signal, so filling moves no other control, and then calls UpdateSample
 * once by hand. After that, each edit field and its list follow each other, and syncing_ keeps a
 * row change caused by typing from rewriting the text just typed. Choice reads the result once
 * accept has checked the face name and the size.
 */
#include "FontChooser.h"

#include "FontCatalogue.h"
#include "FontSample.h"
#include "MulDiv.h"
#include "QtEdge.h"
#include "Screen.h"
#include "TaskModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace fontcatalogue;

// A 24 by 12 swatch of the colour with a one-pixel black border, drawn inside the pixmap by
// stopping one pixel short of its width and height.
QIcon Swatch(TColor color) {
    QPixmap pm(24, 12);
    pm.fill(ToQColor(color));
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

// Each face row keeps the face's bytes under Qt::UserRole; the length is passed explicitly, so the
// bytes come back exactly as the catalogue gave them.
AnsiString BytesOf(const QListWidgetItem* item) {
    const QByteArray b = item->data(Qt::UserRole).toByteArray();
    return AnsiString(b.constData(), static_cast<std::size_t>(b.size()));
}

} // namespace

FontChooser::FontChooser(const TFont& font, QWidget* parent) : QDialog(parent), given_(font) {
    setWindowTitle(u"フォント"_qs);
    setObjectName(u"FontChooser"_qs);
    PlaceStandardDialogOnShow(*this);

    const int h = given_.Height();
    // The height is turned into points at the screen's pixels per inch with its sign dropped: at
    // 96, a height of -16 or 16 gives 12. A height of 0 would give 0, which is shown as 1.
    givenSize_ = std::max(1, MulDiv(std::abs(h), 72, Screen::PixelsPerInch));

    auto* grid = new QGridLayout(this);
    createFaceColumn(grid, 0);
    createStyleColumn(grid, 1);
    createSizeColumn(grid, 2);
    grid->addLayout(createButtons(), 1, 3, 2, 1);
    grid->addWidget(createEffects(), 3, 0);
    grid->addLayout(createSampleAndScripts(), 3, 1, 1, 3);
    grid->setRowMinimumHeight(3, 120);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Filling comes before connectControls, so setting rows and texts here calls no handler. Faces
    // come last because UpdateSample does nothing until a face row is current.
    FillStyles();
    FillSizes();
    FillColors();
    FillFaces();
    connectControls();

    UpdateSample();
    faceEdit_->setFocus();
    faceEdit_->selectAll();
}

// A column of the chooser: its caption, the edit field and the list under it.
void FontChooser::createColumn(QGridLayout* grid, int column, const QString& caption,
                               QLineEdit* edit, QListWidget* list, QWidget* buddy, int width) {
    // The buddy is passed separately from the edit because the style column's edit is read-only,
    // so its mnemonic leads to the list instead.
    auto* label = new QLabel(caption, this);
    label->setBuddy(buddy);
    list->setFixedWidth(width);
    list->setFixedHeight(130);
    grid->addWidget(label, 0, column);
    grid->addWidget(edit, 1, column);
    grid->addWidget(list, 2, column);
}

void FontChooser::createFaceColumn(QGridLayout* grid, int column) {
    faceEdit_ = new QLineEdit(this);
    faceEdit_->setObjectName(u"faceEdit"_qs);
    faceList_ = new QListWidget(this);
    faceList_->setObjectName(u"faceList"_qs);
    createColumn(grid, column, u"フォント名(&F):"_qs, faceEdit_, faceList_, faceEdit_, 190);
}

void FontChooser::createStyleColumn(QGridLayout* grid, int column) {
    styleEdit_ = new QLineEdit(this);
    styleEdit_->setObjectName(u"styleEdit"_qs);
    styleEdit_->setReadOnly(true);
    styleList_ = new QListWidget(this);
    styleList_->setObjectName(u"styleList"_qs);
    createColumn(grid, column, u"スタイル(&Y):"_qs, styleEdit_, styleList_, styleList_, 110);
}

void FontChooser::createSizeColumn(QGridLayout* grid, int column) {
    sizeEdit_ = new QLineEdit(this);
    sizeEdit_->setObjectName(u"sizeEdit"_qs);
    // The validator limits typed text to whole numbers from 1 to kMaxSize, and accept refuses any
    // text that it does not accept.
    sizeEdit_->setValidator(new QIntValidator(1, kMaxSize, sizeEdit_));
    sizeList_ = new QListWidget(this);
    sizeList_->setObjectName(u"sizeList"_qs);
    createColumn(grid, column, u"サイズ(&S):"_qs, sizeEdit_, sizeList_, sizeEdit_, 64);
}

QLayout* FontChooser::createButtons() {
    auto* ok = new QPushButton(u"OK"_qs, this);
    ok->setObjectName(u"ok"_qs);
    // As the default button, OK takes Enter, which goes through the overridden accept and its
    // checks.
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"キャンセル"_qs, this);
    cancel->setObjectName(u"cancel"_qs);
    connect(ok, &QPushButton::clicked, this, &FontChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &FontChooser::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    return buttons;
}

QWidget* FontChooser::createEffects() {
    auto* effects = new QGroupBox(u"文字飾り"_qs, this);
    strikeOut_ = new QCheckBox(u"取り消し線(&K)"_qs, effects);
    strikeOut_->setObjectName(u"strikeOut"_qs);
    underline_ = new QCheckBox(u"下線(&U)"_qs, effects);
    underline_->setObjectName(u"underline"_qs);
    auto* colorLabel = new QLabel(u"色(&C):"_qs, effects);
    colorBox_ = new QComboBox(effects);
    colorBox_->setObjectName(u"colorBox"_qs);
    colorLabel->setBuddy(colorBox_);
    auto* layout = new QVBoxLayout(effects);
    layout->addWidget(strikeOut_);
    layout->addWidget(underline_);
    layout->addSpacing(6);
    layout->addWidget(colorLabel);
    layout->addWidget(colorBox_);
    layout->addStretch();
    return effects;
}

QLayout* FontChooser::createSampleAndScripts() {
    auto* sampleBox = new QGroupBox(u"サンプル"_qs, this);
    sample_ = new FontSample(sampleBox);
    sample_->setObjectName(u"sample"_qs);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(sample_);

    auto* scriptLabel = new QLabel(u"文字セット(&R):"_qs, this);
    scriptBox_ = new QComboBox(this);
    scriptBox_->setObjectName(u"scriptBox"_qs);
    scriptLabel->setBuddy(scriptBox_);

    auto* column = new QVBoxLayout;
    column->addWidget(sampleBox, 1);
    column->addWidget(scriptLabel);
    column->addWidget(scriptBox_);
    return column;
}

void FontChooser::FillStyles() {
    for (const StyleEntry& s : Styles()) {
        auto* item = new QListWidgetItem(QString::fromUtf16(s.name), styleList_);
        item->setData(Qt::UserRole, s.style);
    }
    // Only bold and italic choose a row; underline and strike-out, kept in the same style set, go
    // to the check boxes. Each of the four combinations has its own row, so exactly one row
    // matches.
    const int givenStyle = given_.Style() & (fsBold | fsItalic);
    for (int i = 0; i < styleList_->count(); ++i)
        if (styleList_->item(i)->data(Qt::UserRole).toInt() == givenStyle) {
            styleList_->setCurrentRow(i);
            styleEdit_->setText(styleList_->item(i)->text());
        }
    strikeOut_->setChecked(given_.Style() & fsStrikeOut);
    underline_->setChecked(given_.Style() & fsUnderline);
}

void FontChooser::FillSizes() {
    for (int s : Sizes()) new QListWidgetItem(QString::number(s), sizeList_);
    // The edit shows the given size, and SizeTyped then selects the equal list row, or no row for
    // a size the list lacks, such as 13.
    sizeEdit_->setText(QString::number(givenSize_));
    SizeTyped(sizeEdit_->text());
}

void FontChooser::FillColors() {
    // The colour goes in as it is; one that is not in the list is shown as its own entry.
    int colorIndex = -1;
    for (const NamedColor& c : Colors()) {
        colorBox_->addItem(Swatch(c.color), QString::fromUtf16(c.name), c.color);
        if (c.color == given_.Color()) colorIndex = colorBox_->count() - 1;
    }
    if (colorIndex < 0) {
        const TColor rgb = ColorToRGB(given_.Color());
        // The custom entry holds the colour as ColorToRGB returns it, so Choice gives back that
        // value rather than the given one.
        colorBox_->addItem(Swatch(rgb), u"カスタム"_qs, rgb);
        colorIndex = colorBox_->count() - 1;
    }
    colorBox_->setCurrentIndex(colorIndex);
}

void FontChooser::connectControls() {
    // Only the user's own confirmations count, even of the entry already shown.
    connect(colorBox_, &QComboBox::activated, this, [this] { colorMark_ = true; });
    connect(scriptBox_, &QComboBox::activated, this, [this] { scriptMark_ = true; });

    // The face and size lists share syncing_: while it is set, a row change made from an edit
    // field leaves that field's text as typed.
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
}

void FontChooser::FillFaces() {
    const QString givenName = ToQString(given_.Name());
    for (const Face& f : Faces(given_.Name())) {
        auto* item = new QListWidgetItem(f.name, faceList_);
        item->setData(Qt::UserRole, QByteArray(f.bytes.data(), qsizetype(f.bytes.size())));
    }
    QListWidgetItem* given = FaceItemNamed(givenName);
    syncing_ = true;
    faceList_->setCurrentItem(given);
    syncing_ = false;
    // Faces adds the given face whenever no listed name matches it without regard to case, the
    // same match that FaceItemNamed uses, so this lookup finds a row. The edit then takes the
    // row's spelling of the name.
    faceEdit_->setText(given->text());
    FillScripts();
}

void FontChooser::FillScripts() {
    // The script shown before a refill is kept if the new face covers it. On the first fill the
    // box is still empty, so the given font's character set is looked for instead.
    const int keep = scriptBox_->count() ? scriptBox_->currentData().toInt() : given_.Charset();
    scriptBox_->clear();
    const QListWidgetItem* item = faceList_->currentItem();
    if (!item) return;
    const QList<int> sets = CharsetsOf(item->text());
    for (const Script& s : Scripts())
        if (sets.contains(s.charset)) scriptBox_->addItem(QString::fromUtf16(s.name), s.charset);
    const int i = scriptBox_->findData(keep);
    // When that set is not offered, the first entry in the catalogue's order is taken. With no
    // current face row, the box stays empty.
    scriptBox_->setCurrentIndex(i >= 0 ? i : 0);
}

void FontChooser::FaceRowChanged() {
    QListWidgetItem* item = faceList_->currentItem();
    // A row chosen in the list writes its name into the edit, while a row that FaceTyped selects
    // leaves the edit alone. The scripts are refilled for the new face before the sample is
    // redrawn.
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
        // The list is sorted without regard to case, so the first match is the alphabetically
        // first face with that prefix. If nothing matches, the current row stays.
        if (name.startsWith(text, Qt::CaseInsensitive)) {
            // syncing_ keeps FaceRowChanged from replacing the partial text with the full name.
            syncing_ = true;
            faceList_->setCurrentRow(i);
            faceList_->scrollToItem(faceList_->item(i), QAbstractItemView::PositionAtTop);
            syncing_ = false;
            // Completion happens only when the cursor is at the end of the typed text. For
            // example, "Ari" completed to "Arial" calls setSelection(5, -2), which selects "al"
            // backwards and leaves the cursor at 3. typedFace_ stays "Ari" because setText emits
            // no textEdited, so a Backspace that removes "al" leaves "Ari", no longer than before,
            // and nothing is completed.
            if (typedOn && faceEdit_->cursorPosition() == text.size()) {
                faceEdit_->setText(name);
                faceEdit_->setSelection(int(name.size()), int(text.size() - name.size()));
            }
            return;
        }
    }
}

void FontChooser::SizeTyped(const QString& text) {
    // Only an exactly equal entry selects a row; any other text, including empty text, clears the
    // selection. syncing_ keeps that row change from rewriting the edit.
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
    // Returns the first row whose name equals the given one without regard to case, or null if
    // there is none.
    for (int i = 0; i < faceList_->count(); ++i)
        if (faceList_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return faceList_->item(i);
    return nullptr;
}

int FontChooser::ChosenSize() const {
    bool ok = false;
    const int size = sizeEdit_->text().toInt(&ok);
    // Text that is not a number or lies outside 1 to kMaxSize, as while the field is being
    // cleared, falls back to the given size, so the sample and the result always have a size.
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
    // The marks travel with the values, so a colour or script the user confirmed can be told apart
    // from one merely left as shown.
    c.colorMark = colorMark_;
    c.scriptMark = scriptMark_;
    return c;
}

void FontChooser::UpdateSample() {
    const QListWidgetItem* item = faceList_->currentItem();
    // No face row is current while the constructor fills the other lists, so the first real sample
    // is drawn only once the faces are in.
    if (!item) return;
    // The sample always converts the chosen size anew. The character set is left at default, and
    // the colour is passed separately from the font.
    TFont f(BytesOf(item), -MulDiv(ChosenSize(), Screen::PixelsPerInch, 72), DEFAULT_CHARSET,
            clWindowText);
    f.SetStyle(ChosenStyle());
    sample_->Show(ToQFont(f), ToQColor(colorBox_->currentData().toInt()));
}

void FontChooser::accept() {
    // The typed name must equal a list entry without regard to case. A partial name is refused and
    // left selected, ready to be typed over.
    QListWidgetItem* item = FaceItemNamed(faceEdit_->text());
    if (!item) {
        QMessageBox::warning(this, windowTitle(),
                             u"この名前のフォントはありません。\n"
                             u"フォント名の一覧からフォントを選んでください。"_qs);
        faceEdit_->setFocus();
        faceEdit_->selectAll();
        return;
    }
    // Making the named row current runs FaceRowChanged, so the edit takes the row's spelling and
    // Choice reads that face's bytes. This happens before the size check, so a refused size leaves
    // the new face selected.
    if (item != faceList_->currentItem()) faceList_->setCurrentItem(item);
    // hasAcceptableInput asks the size validator; an empty or out-of-range size keeps the dialog
    // open with the field selected.
    if (!sizeEdit_->hasAcceptableInput()) {
        QMessageBox::warning(this, windowTitle(),
                             u"サイズは 1 から %1 までの数値で指定してください。"_qs.arg(kMaxSize));
        sizeEdit_->setFocus();
        sizeEdit_->selectAll();
        return;
    }
    QDialog::accept();
}
