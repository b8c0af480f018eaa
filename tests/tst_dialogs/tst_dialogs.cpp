#include "Cp932.h"
#include "FontCatalogue.h"
#include "FontChooser.h"
#include "ModalDriver.h"
#include "QtEdge.h"
#include "Screen.h"
#include "TColorDialog.h"
#include "TFontDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#ifdef _WIN32
#include <windows.h>
#endif

Q_DECLARE_METATYPE(AnsiString)
Q_DECLARE_METATYPE(TFont)

namespace {

using driver::WhenModal;

TFont MakeFont(const AnsiString& face, int height, int charset, TColor color, TFontStyles style = 0,
               TFontPitch pitch = fpDefault) {
    TFont f;
    f.SetName(face);
    f.SetHeight(height);
    f.SetCharset(charset);
    f.SetColor(color);
    f.SetStyle(style);
    f.SetPitch(pitch);
    return f;
}

// The IPA Japanese face by the name this system lists it under: Windows in a Japanese
// session lists a face by its Japanese name ("IPA Pゴシック").
QString JapaneseFace() { return QFontInfo(QFont(u"IPAPGothic"_qs)).family(); }

AnsiString Bytes(const QString& text) {
    AnsiString bytes;
    FromQString(text, bytes);
    return bytes;
}

template <class T> T* Child(QDialog* dlg, const char* name) {
    return dlg->findChild<T*>(QString::fromLatin1(name));
}

void ClickItem(QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty()) return;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.first()).center());
}

// Opens the list and confirms the entry with Enter, as a user picks one.
void PickInCombo(QComboBox* box, int index) {
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

// Typed key by key; Japanese comes as an input method delivers it.
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

// On its box: a check box takes clicks on its box and caption only.
void ClickCheck(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

void ClickOk(QDialog* dlg) { QTest::mouseClick(Child<QPushButton>(dlg, "ok"), Qt::LeftButton); }

QPoint ExpectedPlace(const QWidget* dlg) {
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    const QSize d = dlg->frameGeometry().size();
    return {(s.width() - d.width()) / 2, (s.height() - d.height()) / 3};
}

QPushButton* ColorDialogButton(QDialog* dlg, QDialogButtonBox::StandardButton which) {
    return driver::StandardButton(dlg, which);
}

QPushButton* AddCustomButton(QDialog* dlg) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QColorDialog::tr("&Add to Custom Colors")) return b;
    return nullptr;
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT
public:
    explicit TestDialogs(QString configHome) : configHome_(std::move(configHome)) {}

private slots:
    void initTestCase();
    void init() { Screen::PixelsPerInch = 96; }

    void catalogue_data();
    void catalogue();
    void fontOkUnchanged_data();
    void fontOkUnchanged();
    void fontNewFace_data();
    void fontNewFace();
    void fontMarks_data();
    void fontMarks();
    void fontStyles_data();
    void fontStyles();
    void fontSize_data();
    void fontSize();
    void fontCancel();
    void fontRefusesUnknownFace();
    void fontLayoutFaceStaysOffered();
    void fontFaceCompletion();
    void colorInitial_data();
    void colorInitial();
    void colorCustomColors();
    void taskModal_data();
    void taskModal();

private:
    QString configHome_;
};

void TestDialogs::initTestCase() {
    RegisterFontSubstitutions();
    // The whole list first: Qt for Windows knows a face by its English name only once it
    // has listed them all.
    QFontDatabase::families();
    for (const char* f : {"IPAPGothic", "DejaVu Sans"})
        if (!QFontDatabase::hasFamily(QString::fromLatin1(f)))
            QFAIL("the IPA and DejaVu fonts are needed: tools/install-deps.sh installs them");
}

void TestDialogs::catalogue_data() {
    QTest::addColumn<AnsiString>("given");
    QTest::addColumn<QString>("face");
    QTest::addColumn<QList<int>>("covers");
    QTest::newRow("Japanese face") << AnsiString("IPAPGothic") << u"IPAPGothic"_qs
                                   << QList<int>{SHIFTJIS_CHARSET, ANSI_CHARSET};
    QTest::newRow("Latin face") << AnsiString("DejaVu Sans") << u"DejaVu Sans"_qs
                                << QList<int>{ANSI_CHARSET, 204, 161};
    // Known here only through a substitution: offered all the same, under its own bytes.
    QTest::newRow("substituted face")
        << "ＭＳ Ｐゴシック"_sj << u"ＭＳ Ｐゴシック"_qs << QList<int>{SHIFTJIS_CHARSET};
}

void TestDialogs::catalogue() {
    QFETCH(AnsiString, given);
    QFETCH(QString, face);
    QFETCH(QList<int>, covers);
    const std::vector<fontcatalogue::Face> faces = fontcatalogue::Faces(given);
    int found = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        QVERIFY2(!faces[i].bytes.empty() && faces[i].bytes.size() <= TFont::kMaxFaceBytes,
                 qPrintable(faces[i].name));
        QVERIFY(!faces[i].name.endsWith(u']'));
        if (i > 0) QVERIFY(faces[i - 1].name.compare(faces[i].name, Qt::CaseInsensitive) < 0);
        if (faces[i].name == face) {
            ++found;
            QCOMPARE(faces[i].bytes, given);
        }
    }
    QCOMPARE(found, 1);
    const QList<int> sets = fontcatalogue::CharsetsOf(face);
    for (int cs : covers) QVERIFY2(sets.contains(cs), qPrintable(QString::number(cs)));
}

void TestDialogs::fontOkUnchanged_data() {
    QTest::addColumn<TFont>("given");
    QTest::addColumn<AnsiString>("face");
    QTest::addColumn<QString>("shownSize");
    QTest::addColumn<QString>("shownColor");

    QTest::newRow("IPA face, black") << MakeFont("IPAPGothic", -12, SHIFTJIS_CHARSET, clBlack)
                                     << AnsiString("IPAPGothic") << u"9"_qs << u"黒"_qs;
    QTest::newRow("substituted Windows face, own colour, styles")
        << MakeFont("ＭＳ Ｐゴシック"_sj, -15, SHIFTJIS_CHARSET, RGBColor(0x12, 0x34, 0x56),
                    fsBold | fsUnderline, fpVariable)
        << "ＭＳ Ｐゴシック"_sj << u"11"_qs << u"カスタム"_qs;
    QTest::newRow("system colour, charset not listed")
        << MakeFont("DejaVu Sans", -13, DEFAULT_CHARSET, clWindowText, fsItalic | fsStrikeOut)
        << AnsiString("DejaVu Sans") << u"10"_qs << u"カスタム"_qs;
    // The list spells the face its own way; the same face without regard to case keeps
    // the character set.
    QTest::newRow("face in other case")
        << MakeFont(Bytes(JapaneseFace().toLower()), -16, ANSI_CHARSET, clRed)
        << Bytes(JapaneseFace()) << u"12"_qs << u"赤"_qs;
    QTest::newRow("cell height") << MakeFont("DejaVu Sans", 16, ANSI_CHARSET, clNavy)
                                 << AnsiString("DejaVu Sans") << u"12"_qs << u"濃紺"_qs;
    QTest::newRow("height that sizes do not round-trip")
        << MakeFont("DejaVu Sans", -2, ANSI_CHARSET, clBlack) << AnsiString("DejaVu Sans")
        << u"2"_qs << u"黒"_qs;
}

void TestDialogs::fontOkUnchanged() {
    QFETCH(TFont, given);
    QFETCH(AnsiString, face);
    QFETCH(QString, shownSize);
    QFETCH(QString, shownColor);

    TFontDialog d;
    d.Font.Assign(given);
    QString faceShown, sizeShown, colorShown, styleShown;
    bool strikeShown = false, underlineShown = false;
    WhenModal([&](QDialog* dlg) {
        faceShown = Child<QLineEdit>(dlg, "faceEdit")->text();
        sizeShown = Child<QLineEdit>(dlg, "sizeEdit")->text();
        styleShown = Child<QLineEdit>(dlg, "styleEdit")->text();
        colorShown = Child<QComboBox>(dlg, "colorBox")->currentText();
        strikeShown = Child<QCheckBox>(dlg, "strikeOut")->isChecked();
        underlineShown = Child<QCheckBox>(dlg, "underline")->isChecked();
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());

    QCOMPARE(faceShown, ToQString(face));
    QCOMPARE(sizeShown, shownSize);
    QCOMPARE(colorShown, shownColor);
    const char16_t* styles[] = {u"標準", u"太字", u"斜体", u"太字 斜体"};
    QCOMPARE(styleShown, QString::fromUtf16(styles[given.Style() & (fsBold | fsItalic)]));
    QCOMPARE(strikeShown, bool(given.Style() & fsStrikeOut));
    QCOMPARE(underlineShown, bool(given.Style() & fsUnderline));

    TFont expected;
    expected.Assign(given);
    expected.SetName(face);
    QCOMPARE(d.Font.Name(), expected.Name());
    QCOMPARE(d.Font.Height(), expected.Height());
    QCOMPARE(d.Font.Style(), expected.Style());
    QCOMPARE(d.Font.Charset(), expected.Charset());
    QCOMPARE(d.Font.Color(), expected.Color());
    QCOMPARE(d.Font.Pitch(), expected.Pitch());
}

void TestDialogs::fontNewFace_data() {
    QTest::addColumn<TFont>("given");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<int>("charset");
    // The new face has no Japanese: its first script is taken.
    QTest::newRow("Japanese to Latin face")
        << MakeFont("IPAPGothic", -12, SHIFTJIS_CHARSET, clBlack) << u"DejaVu Sans"_qs
        << ANSI_CHARSET;
    // The script shown stays when the new face has it too.
    QTest::newRow("Latin kept") << MakeFont("DejaVu Sans", -12, ANSI_CHARSET, clBlack)
                                << JapaneseFace() << ANSI_CHARSET;
    QTest::newRow("Hebrew to Japanese face")
        << MakeFont("DejaVu Sans", -12, 177, clBlack) << JapaneseFace() << SHIFTJIS_CHARSET;
#ifndef _WIN32
    // Windows counts Greek among the IPA face's scripts (JIS X 0208 has Greek letters).
    QTest::newRow("Greek to Japanese face")
        << MakeFont("DejaVu Sans", -12, 161, clBlack) << JapaneseFace() << SHIFTJIS_CHARSET;
#endif
    QTest::newRow("substituted face to Latin face")
        << MakeFont("ＭＳ Ｐゴシック"_sj, -12, DEFAULT_CHARSET, clBlack) << u"DejaVu Sans"_qs
        << ANSI_CHARSET;
}

void TestDialogs::fontNewFace() {
    QFETCH(TFont, given);
    QFETCH(QString, choose);
    QFETCH(int, charset);

    TFontDialog d;
    d.Font.Assign(given);
    int shownCharset = -1;
    WhenModal([&](QDialog* dlg) {
        Type(Child<QLineEdit>(dlg, "faceEdit"), choose);
        shownCharset = Child<QComboBox>(dlg, "scriptBox")->currentData().toInt();
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QCOMPARE(ToQString(d.Font.Name()), choose);
    QCOMPARE(shownCharset, charset);
    QCOMPARE(d.Font.Charset(), charset);
    QCOMPARE(d.Font.Color(), given.Color());
    QCOMPARE(d.Font.Height(), given.Height());
}

void TestDialogs::fontMarks_data() {
    QTest::addColumn<TFont>("given");
    QTest::addColumn<QString>("colorEntry");  // picked in the colour list, or empty
    QTest::addColumn<QString>("scriptEntry"); // picked in the script list, or empty
    QTest::addColumn<TColor>("color");
    QTest::addColumn<int>("charset");

    const TFont sys = MakeFont("IPAPGothic", -12, DEFAULT_CHARSET, clWindowText);
    QTest::newRow("other colour") << sys << u"赤"_qs << QString() << clRed << DEFAULT_CHARSET;
    // Picking the entry shown already takes its value: the system colour becomes RGB.
    QTest::newRow("same colour entry")
        << sys << u"カスタム"_qs << QString() << ColorToRGB(clWindowText) << DEFAULT_CHARSET;
    QTest::newRow("same script entry")
        << sys << QString() << u"日本語"_qs << clWindowText << SHIFTJIS_CHARSET;
    QTest::newRow("other script") << sys << QString() << u"欧文"_qs << clWindowText << ANSI_CHARSET;
    QTest::newRow("both") << MakeFont("DejaVu Sans", -12, ANSI_CHARSET, clBlack) << u"黒"_qs
                          << u"キリル"_qs << clBlack << 204;
}

void TestDialogs::fontMarks() {
    QFETCH(TFont, given);
    QFETCH(QString, colorEntry);
    QFETCH(QString, scriptEntry);
    QFETCH(TColor, color);
    QFETCH(int, charset);

    TFontDialog d;
    d.Font.Assign(given);
    int colorIndex = -2, scriptIndex = -2;
    WhenModal([&](QDialog* dlg) {
        auto* colors = Child<QComboBox>(dlg, "colorBox");
        auto* scripts = Child<QComboBox>(dlg, "scriptBox");
        if (!colorEntry.isEmpty()) {
            colorIndex = colors->findText(colorEntry);
            if (colorIndex >= 0) PickInCombo(colors, colorIndex);
        }
        if (!scriptEntry.isEmpty()) {
            scriptIndex = scripts->findText(scriptEntry);
            if (scriptIndex >= 0) PickInCombo(scripts, scriptIndex);
        }
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QVERIFY(colorIndex != -1);
    QVERIFY(scriptIndex != -1);
    QCOMPARE(d.Font.Color(), color);
    QCOMPARE(d.Font.Charset(), charset);
    QCOMPARE(d.Font.Name(), given.Name());
}

void TestDialogs::fontStyles_data() {
    QTest::addColumn<TFontStyles>("given");
    QTest::addColumn<QString>("styleEntry");
    QTest::addColumn<bool>("toggleStrike");
    QTest::addColumn<bool>("toggleUnderline");
    QTest::addColumn<TFontStyles>("style");
    QTest::newRow("bold") << TFontStyles(0) << u"太字"_qs << false << false << TFontStyles(fsBold);
    QTest::newRow("italic") << TFontStyles(fsBold) << u"斜体"_qs << false << false
                            << TFontStyles(fsItalic);
    QTest::newRow("bold italic, underline") << TFontStyles(0) << u"太字 斜体"_qs << false << true
                                            << TFontStyles(fsBold | fsItalic | fsUnderline);
    QTest::newRow("everything off") << TFontStyles(fsBold | fsItalic | fsUnderline | fsStrikeOut)
                                    << u"標準"_qs << true << true << TFontStyles(0);
    QTest::newRow("strike-out only")
        << TFontStyles(fsItalic) << u"標準"_qs << true << false << TFontStyles(fsStrikeOut);
}

void TestDialogs::fontStyles() {
    QFETCH(TFontStyles, given);
    QFETCH(QString, styleEntry);
    QFETCH(bool, toggleStrike);
    QFETCH(bool, toggleUnderline);
    QFETCH(TFontStyles, style);

    TFontDialog d;
    d.Font.Assign(MakeFont("DejaVu Sans", -12, ANSI_CHARSET, clBlack, given, fpFixed));
    WhenModal([&](QDialog* dlg) {
        ClickItem(Child<QListWidget>(dlg, "styleList"), styleEntry);
        if (toggleStrike) ClickCheck(Child<QCheckBox>(dlg, "strikeOut"));
        if (toggleUnderline) ClickCheck(Child<QCheckBox>(dlg, "underline"));
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QCOMPARE(d.Font.Style(), style);
    QCOMPARE(d.Font.Pitch(), fpFixed);
}

void TestDialogs::fontSize_data() {
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("givenHeight");
    QTest::addColumn<QString>("typed"); // empty: clicked in the size list
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("height");
    QTest::newRow("typed, 96 ppi") << 96 << -12 << u"20"_qs << QString() << -27;
    QTest::newRow("typed, 120 ppi") << 120 << -12 << u"9"_qs << QString() << -15;
    QTest::newRow("clicked, 96 ppi") << 96 << -12 << QString() << u"72"_qs << -96;
    // 16 pixels at 120 ppi show as 10 points, which would come back as 17 pixels.
    QTest::newRow("left as shown, 120 ppi") << 120 << -16 << QString() << QString() << -16;
    QTest::newRow("typed back to shown") << 120 << -16 << u"10"_qs << QString() << -16;
}

void TestDialogs::fontSize() {
    QFETCH(int, ppi);
    QFETCH(int, givenHeight);
    QFETCH(QString, typed);
    QFETCH(QString, clicked);
    QFETCH(int, height);

    Screen::PixelsPerInch = ppi;
    TFontDialog d;
    d.Font.Assign(MakeFont("IPAPGothic", givenHeight, SHIFTJIS_CHARSET, clBlack));
    WhenModal([&](QDialog* dlg) {
        if (!typed.isEmpty()) Type(Child<QLineEdit>(dlg, "sizeEdit"), typed);
        if (!clicked.isEmpty()) ClickItem(Child<QListWidget>(dlg, "sizeList"), clicked);
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QCOMPARE(d.Font.Height(), height);
}

void TestDialogs::fontCancel() {
    TFontDialog d;
    const TFont given =
        MakeFont("ＭＳ Ｐゴシック"_sj, -12, SHIFTJIS_CHARSET, clBlack, fsUnderline, fpVariable);
    d.Font.Assign(given);
    int changes = 0;
    d.Font.OnChange = [&] { ++changes; };
    WhenModal([&](QDialog* dlg) {
        Type(Child<QLineEdit>(dlg, "faceEdit"), u"DejaVu Sans"_qs);
        ClickItem(Child<QListWidget>(dlg, "styleList"), u"太字"_qs);
        Type(Child<QLineEdit>(dlg, "sizeEdit"), u"30"_qs);
        PickInCombo(Child<QComboBox>(dlg, "colorBox"), 9);
        PickInCombo(Child<QComboBox>(dlg, "scriptBox"), 1);
        QTest::mouseClick(Child<QPushButton>(dlg, "cancel"), Qt::LeftButton);
    });
    QVERIFY(!d.Execute());
    QVERIFY(d.Font == given);
    QCOMPARE(changes, 0);
}

void TestDialogs::fontRefusesUnknownFace() {
    TFontDialog d;
    d.Font.Assign(MakeFont("DejaVu Sans", -12, ANSI_CHARSET, clBlack));
    QString warned;
    bool stillOpen = false;
    WhenModal([&](QDialog* chooser) {
        Type(Child<QLineEdit>(chooser, "faceEdit"), u"No Such Face"_qs);
        WhenModal(
            [&](QDialog* box) {
                if (auto* m = qobject_cast<QMessageBox*>(box)) warned = m->text();
                box->accept();
            },
            chooser);
        ClickOk(chooser);
        stillOpen = chooser->isVisible();
        QTest::mouseClick(Child<QPushButton>(chooser, "cancel"), Qt::LeftButton);
    });
    QVERIFY(!d.Execute());
    QVERIFY(!warned.isEmpty());
    QVERIFY(stillOpen);
    QCOMPARE(d.Font.Name(), AnsiString("DejaVu Sans"));
}

void TestDialogs::fontLayoutFaceStaysOffered() {
    // Another face was chosen and saved: the plate's layout face can still be chosen back.
    TFontDialog d;
    d.Font.Assign(MakeFont("DejaVu Sans", -64, ANSI_CHARSET, clBlack));
    bool offered = false;
    WhenModal([&](QDialog* dlg) {
        auto* list = Child<QListWidget>(dlg, "faceList");
        offered = !list->findItems(u"ＭＳ Ｐゴシック"_qs, Qt::MatchExactly).isEmpty();
        ClickItem(list, u"ＭＳ Ｐゴシック"_qs);
        ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QVERIFY(offered);
    QCOMPARE(d.Font.Name(), "ＭＳ Ｐゴシック"_sj);
}

void TestDialogs::fontFaceCompletion() {
    TFontDialog d;
    d.Font.Assign(MakeFont("DejaVu Sans", -12, ANSI_CHARSET, clBlack));
    const QString face = JapaneseFace();
    QString completed, selected, afterDelete, afterClick;
    WhenModal([&](QDialog* dlg) {
        auto* edit = Child<QLineEdit>(dlg, "faceEdit");
        auto* list = Child<QListWidget>(dlg, "faceList");
        Type(edit, face.left(4).toLower());
        completed = edit->text();
        selected = edit->selectedText();
        // Deleting the completed part leaves what was typed, not completed again.
        QTest::keyClick(edit, Qt::Key_Backspace);
        afterDelete = edit->text();
        // A click on the highlighted row takes it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->currentItem()).center());
        afterClick = edit->text();
        // A name not in the list would bring up a box; the dialog is cancelled instead.
        if (afterClick == face) ClickOk(dlg);
    });
    QVERIFY(d.Execute());
    QCOMPARE(completed, face);
    QCOMPARE(selected, face.mid(4));
    QCOMPARE(afterDelete, face.left(4));
    QCOMPARE(afterClick, face);
    QCOMPARE(d.Font.Name(), Bytes(face));
}

void TestDialogs::colorInitial_data() {
    QTest::addColumn<TColor>("given");
    QTest::addColumn<QColor>("pick"); // invalid: confirmed as shown
    QTest::addColumn<TColor>("color");
    QTest::newRow("system colour as shown") << clBtnFace << QColor() << ColorToRGB(clBtnFace);
    QTest::newRow("RGB as shown") << RGBColor(1, 2, 3) << QColor() << RGBColor(1, 2, 3);
    QTest::newRow("picked") << clBtnFace << QColor(0x10, 0x20, 0x30) << RGBColor(0x10, 0x20, 0x30);
}

void TestDialogs::colorInitial() {
    QFETCH(TColor, given);
    QFETCH(QColor, pick);
    QFETCH(TColor, color);

    TColorDialog d;
    d.Color = given;
    QColor shown;
    WhenModal([&](QDialog* dlg) {
        auto* cd = qobject_cast<QColorDialog*>(dlg);
        if (!cd) return;
        shown = cd->currentColor();
        if (pick.isValid()) cd->setCurrentColor(pick);
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(d.Execute());
    QCOMPARE(shown, ToQColor(given));
    QCOMPARE(d.Color, color);
    QVERIFY(!IsSysColor(d.Color));
}

void TestDialogs::colorCustomColors() {
    TColorDialog d;
    for (TColor c : d.CustomColors) QCOMPARE(c, TColor(-1));
    d.Color = clRed;

    // Added in the dialog and confirmed: kept by the component.
    WhenModal([&](QDialog* dlg) {
        static_cast<QColorDialog*>(dlg)->setCurrentColor(QColor(0x11, 0x22, 0x33));
        if (QPushButton* add = AddCustomButton(dlg)) QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(d.Execute());
    QCOMPARE(d.CustomColors[0], RGBColor(0x11, 0x22, 0x33));
    for (int i = 1; i < 16; ++i) QCOMPARE(d.CustomColors[i], TColor(-1));
    const auto kept = d.CustomColors;

    // Offered again at the next use; an addition then cancelled is dropped.
    QColor offered;
    WhenModal([&](QDialog* dlg) {
        offered = QColorDialog::customColor(0);
        static_cast<QColorDialog*>(dlg)->setCurrentColor(QColor(0x44, 0x55, 0x66));
        if (QPushButton* add = AddCustomButton(dlg)) QTest::mouseClick(add, Qt::LeftButton);
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const TColor before = d.Color;
    QVERIFY(!d.Execute());
    QCOMPARE(offered, QColor(0x11, 0x22, 0x33));
    QCOMPARE(d.Color, before);
    QVERIFY(d.CustomColors == kept);

    QColor offeredAgain, unset;
    WhenModal([&](QDialog*) {
        offeredAgain = QColorDialog::customColor(0);
        unset = QColorDialog::customColor(1);
    });
    QVERIFY(!d.Execute());
    QCOMPARE(offeredAgain, QColor(0x11, 0x22, 0x33));
    QCOMPARE(unset, QColor(Qt::white));

    // Qt keeps custom colours in settings of its own (on Windows in the registry); the
    // program stores none.
    QCOMPARE(QDir(configHome_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
#ifdef _WIN32
    HKEY qtKey = nullptr;
    const bool qtKeyMade = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\QtProject", 0, KEY_READ,
                                         &qtKey) == ERROR_SUCCESS;
    if (qtKeyMade) RegCloseKey(qtKey);
    QVERIFY2(!qtKeyMade, "HKEY_CURRENT_USER\\Software\\QtProject");

    // What another Qt program puts there meanwhile stays.
    WhenModal([&](QDialog*) {
        QSettings(QSettings::UserScope, u"QtProject"_qs).setValue(u"Other/kept"_qs, u"yes"_qs);
    });
    QVERIFY(!d.Execute());
    const QString other =
        QSettings(QSettings::UserScope, u"QtProject"_qs).value(u"Other/kept"_qs).toString();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\QtProject");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\QtProject");
    QCOMPARE(other, u"yes"_qs);
#endif
}

void TestDialogs::taskModal_data() {
    QTest::addColumn<bool>("font");
    QTest::newRow("font dialog") << true;
    QTest::newRow("colour dialog") << false;
}

void TestDialogs::taskModal() {
    QFETCH(bool, font);

    QWidget plate, settings;
    plate.setWindowTitle(u"plate"_qs);
    settings.setWindowTitle(u"settings"_qs);
    plate.resize(200, 100);
    settings.resize(200, 100);
    plate.show();
    settings.show();
    settings.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&settings));

    bool plateEnabled = true, settingsEnabled = true, dialogEnabled = false;
    QPoint pos, expected;
    WhenModal([&](QDialog* dlg) {
        plateEnabled = plate.isEnabled();
        settingsEnabled = settings.isEnabled();
        dialogEnabled = dlg->isEnabled();
        pos = dlg->frameGeometry().topLeft();
        expected = ExpectedPlace(dlg);
        dlg->reject();
    });
    if (font) {
        TFontDialog d;
        QVERIFY(!d.Execute());
    } else {
        TColorDialog d;
        QVERIFY(!d.Execute());
    }
    QVERIFY(!plateEnabled);
    QVERIFY(!settingsEnabled);
    QVERIFY(dialogEnabled);
    QCOMPARE(pos, expected);
    QVERIFY(plate.isEnabled());
    QVERIFY(settings.isEnabled());
    QTRY_COMPARE(QApplication::activeWindow(), &settings);
}

int main(int argc, char** argv) {
    // Qt's own settings would land here; the custom colour test expects none.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QDir::setCurrent(home.path());
    QApplication app(argc, argv);
    TestDialogs t(home.path());
    return QTest::qExec(&t, argc, argv);
}

#include "tst_dialogs.moc"
