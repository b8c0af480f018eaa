#include "AppFixture.h"
#include "AppWindow.h"
#include "OwnerList.h"
#include "Screen.h"
#include "WindowSystem.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>

Q_DECLARE_METATYPE(AnsiString)

namespace {

// The owner list once it is read: a Japanese name; a numeral that code page 932 holds
// twice (FA 4A here, 87 54 is the same character), so only the line's own bytes tell
// them apart; a Latin name; half-width katakana.
const QByteArray kList("\x8E\x52\x93\x63 \x91\xBE\x98\x59\r\n"
                       "\xFA\x4A \x90\xA2\r\n"
                       "Sato\r\n"
                       "\xBB\xC4\xB3\r\n");
const AnsiString kNumeralLine("\xFA\x4A \x90\xA2");

using driver::WhenModal;

// The window's outer rectangle as its window system counts it (on Windows with the side
// and bottom borders that Qt's frame geometry leaves out).
QRect Outer(const QWidget* w) { return WindowSystem::Current().OuterBounds(w); }

// The click on the name, then the dialog as the active window.
bool ShowDialog() {
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    return Form2->isVisible() && QTest::qWaitForWindowActive(Form2);
}

// The control that has the focus; the owner box's edit field stands for the box.
QWidget* Focused() {
    QWidget* w = QApplication::focusWidget();
    return w == Form2->ComboBox1->lineEdit() ? Form2->ComboBox1 : w;
}

// Text as an input method delivers it: Japanese cannot be typed key by key.
void Commit(QWidget* edit, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

// Opens the list and confirms the line with Enter, as a user picks one.
void PickInCombo(QComboBox* box, int index) {
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
}

void ClickCheckBox(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

AnsiString TextOf(QWidget* w) {
    if (auto* label = qobject_cast<TLabel*>(w)) return label->Caption();
    if (auto* combo = qobject_cast<TComboBox*>(w)) return combo->Text();
    AnsiString bytes;
    if (auto* button = qobject_cast<QAbstractButton*>(w)) FromQString(button->text(), bytes);
    return bytes;
}

template <class T> T* Child(QDialog* dlg, const char* name) {
    return dlg->findChild<T*>(QString::fromLatin1(name));
}

QPushButton* ColorDialogButton(QDialog* dlg, QDialogButtonBox::StandardButton which) {
    return driver::StandardButton(dlg, which);
}

// Sets the colour in the dialog and adds it to the custom colours.
void AddCustomColor(QDialog* dlg, const QColor& c) {
    static_cast<QColorDialog*>(dlg)->setCurrentColor(c);
    for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text() == QColorDialog::tr("&Add to Custom Colors"))
            QTest::mouseClick(b, Qt::LeftButton);
}

void LoadList() {
    if (Form2->ComboBox1->Count() > 0) return;
    fixture::WriteList(kList);
    ReadOwnerList();
    QCoreApplication::processEvents();
}

} // namespace

class TestSettingsDialog : public QObject {
    Q_OBJECT
private:
    // The blink timer's handler, idle while a test needs the name's visibility to itself.
    TNotifyEvent tick_;

private slots:
    void initTestCase();
    void cleanup();
    void firstShowingCentresLaterOnesKeepPlace();
    void layout_data();
    void layout();
    void iconClippedToImage();
    void showingPutsThePlatesNameInTheOwnerBox_data();
    void showingPutsThePlatesNameInTheOwnerBox();
    void reloadKeepsTheEditText_data();
    void reloadKeepsTheEditText();
    void tabOrderAndKeys();
    void showingSetsBoxesFromFlags_data();
    void showingSetsBoxesFromFlags();
    void okApplies_data();
    void okApplies();
    void ownerBoxList();
    void fontButton_data();
    void fontButton();
    void colourButtonAndCustomColours();
    void standardDialogsAreTaskModal_data();
    void standardDialogsAreTaskModal();
    void newBackgroundLeavesOwnLabelColour();
    void scalesWithTextHeight();
};

void TestSettingsDialog::initTestCase() {
    // No owner list: the plate's show handler stops at the reading failure.
    fixture::CreateForms();
    auto seen = fixture::AnswerNextBox({});
    Application->ShowMainForm(SW_SHOWNORMAL);
    QVERIFY(*seen);
    QVERIFY(Form1->isVisible());
    QVERIFY(!Form2->isVisible());
    // The layout's text, until the first showing puts the plate's name there.
    QCOMPARE(Form2->ComboBox1->Text(), AnsiString("Anyone"));
    tick_ = Form1->Timer1->OnTimer;
}

// Each test starts from a hidden dialog, both flags off, the name shown and blinking idle.
void TestSettingsDialog::cleanup() {
    Form2->close();
    TenmetuOn = MemoOn = false;
    Form1->Edit1->SetVisible(false);
    Form1->Label1->SetVisible(true);
    Form1->Timer1->OnTimer = tick_;
}

void TestSettingsDialog::firstShowingCentresLaterOnesKeepPlace() {
    QCOMPARE(Form2->Width(), 278);
    QCOMPARE(Form2->Height(), 189);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    const QPoint centred((screen.width() - 278) / 2, (screen.height() - 189) / 2);

    QVERIFY(ShowDialog());
    QCOMPARE(Outer(Form2), QRect(centred, QSize(278, 189)));
    QCOMPARE(QPoint(Form2->Left(), Form2->Top()), centred);
    // The first activation gives the owner box the focus (a real window system may pass
    // the activation on through the application window first).
    QTRY_COMPARE(Focused(), Form2->ComboBox1);

    // Moved and resized by the user, closed with the close box, shown again.
    const QSize client = Form2->size();
    WindowSystem::Current().MoveOuter(Form2, QPoint(40, 50));
    Form2->resize(client + QSize(22, 21));
    QVERIFY(Form2->close());
    QVERIFY(!Form2->isVisible());
    QVERIFY(ShowDialog());
    QCOMPARE(Outer(Form2), QRect(40, 50, 300, 210));
    // A click on the name while the dialog is shown leaves it where it is.
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    QCOMPARE(Outer(Form2), QRect(40, 50, 300, 210));

    // Left maximised: shown maximised again.
    Form2->SetWindowState(wsMaximized);
    QVERIFY(Form2->close());
    QVERIFY(ShowDialog());
    QVERIFY(Form2->isMaximized());
    Form2->SetWindowState(wsNormal);
    QVERIFY(!Form2->isMaximized());
    WindowSystem::Current().MoveOuter(Form2, centred);
    Form2->resize(client);
    Form2->close();

    // A dialog wider than the screen is centred at the left edge, not beyond it.
    TForm2 wide;
    wide.SetWidth(screen.width() + 200);
    wide.Show();
    QCOMPARE(wide.Left(), 0);
    QCOMPARE(wide.Top(), (screen.height() - 189) / 2);
}

void TestSettingsDialog::layout_data() {
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QRect>("bounds"); // labels: where they start; they size to their text
    QTest::addColumn<AnsiString>("text");
    TForm2* f = Form2;
    QTest::newRow("Label1") << (QWidget*)f->Label1 << QRect(56, 6, 150, 12)
                            << "名乗板 for Windows95 Ver1.1"_sj;
    QTest::newRow("Label2") << (QWidget*)f->Label2 << QRect(99, 51, 48, 12)
                            << AnsiString("Free Soft");
    QTest::newRow("Label3") << (QWidget*)f->Label3 << QRect(24, 32, 212, 12)
                            << AnsiString("Copyright (C) 1996 Quillmoor");
    QTest::newRow("Label4") << (QWidget*)f->Label4 << QRect(6, 64, 42, 12) << "所有者 :"_sj;
    QTest::newRow("Image1") << (QWidget*)f->Image1 << QRect(13, 0, 26, 26) << AnsiString();
    QTest::newRow("ComboBox1") << (QWidget*)f->ComboBox1 << QRect(58, 64, 135, 20)
                               << Form1->Label1->Caption(); // shown once: the plate's name
    QTest::newRow("Button1") << (QWidget*)f->Button1 << QRect(30, 134, 206, 20) << "了解"_sj;
    QTest::newRow("Button2") << (QWidget*)f->Button2 << QRect(30, 90, 97, 20) << "フォント変更"_sj;
    QTest::newRow("Button3") << (QWidget*)f->Button3 << QRect(133, 90, 103, 20) << "背面色変更"_sj;
    QTest::newRow("CheckBox1") << (QWidget*)f->CheckBox1 << QRect(30, 115, 84, 14)
                               << "点滅させる"_sj;
    // Half-width katakana: the bytes D2 D3.
    QTest::newRow("CheckBox2") << (QWidget*)f->CheckBox2 << QRect(133, 115, 103, 14)
                               << AnsiString("\xD2\xD3\x8B\x40\x94\x5C");
    QTest::newRow("Button4") << (QWidget*)f->Button4 << QRect(200, 64, 41, 17) << "編集"_sj;
}

void TestSettingsDialog::layout() {
    QFETCH(QWidget*, control);
    QFETCH(QRect, bounds);
    QFETCH(AnsiString, text);

    QCOMPARE(Form2->Caption(), AnsiString("About"));
    QCOMPARE(TextOf(control), text);
    QCOMPARE(control->parentWidget(), Form2);
    if (auto* label = qobject_cast<TLabel*>(control)) {
        QCOMPARE(label->pos(), bounds.topLeft());
        // Sized to its one line of text.
        const QFontMetrics m(ToQFont(label->Font));
        const int advance = m.horizontalAdvance(ToQString(text));
        QVERIFY2(label->width() >= advance && label->width() <= advance + 2,
                 qPrintable(QString::number(label->width())));
        QCOMPARE(label->height(), m.height());
        QCOMPARE(label->Font.Name(), "ＭＳ Ｐゴシック"_sj);
        QCOMPARE(label->Font.Height(), -12);
        QCOMPARE(label->Font.Charset(), SHIFTJIS_CHARSET);
        QCOMPARE(label->Font.Color(), clWindowText);
        QCOMPARE(label->Font.Style(), TFontStyles(0));
        // Opaque, on the dialog's own colour.
        QCOMPARE(label->grab().toImage().pixelColor(0, 0), ToQColor(clBtnFace));
    } else {
        QCOMPARE(control->geometry(), bounds);
        // Drawn in the face that the Windows face reaches through its stand-ins.
        const TFont windowsFace("ＭＳ Ｐゴシック"_sj, -12, SHIFTJIS_CHARSET, clWindowText);
        QCOMPARE(QFontInfo(control->font()).family(), QFontInfo(ToQFont(windowsFace)).family());
        QCOMPARE(control->font().pixelSize(), 12);
    }
    QCOMPARE(Form2->grab().toImage().pixelColor(4, 160), ToQColor(clBtnFace));
}

void TestSettingsDialog::iconClippedToImage() {
    const QPixmap icon = AppWindow::ProgramIcon().pixmap(32, 32);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.size(), QSize(32, 32));
    // Drawn at its natural size from the top-left corner: only its top-left 26 x 26 show.
    QImage expected(26, 26, QImage::Format_ARGB32_Premultiplied);
    expected.fill(ToQColor(clBtnFace));
    QPainter(&expected).drawPixmap(0, 0, icon);
    QCOMPARE(Form2->Image1->grab().toImage().convertToFormat(expected.format()), expected);
}

void TestSettingsDialog::showingPutsThePlatesNameInTheOwnerBox_data() {
    QTest::addColumn<AnsiString>("box");   // what the owner box held while hidden
    QTest::addColumn<AnsiString>("plate"); // the name on the plate
    // The list was missing at start; a restored name; a name emptied by "了解".
    QTest::newRow("box left at Anyone") << AnsiString("Anyone") << AnsiString("Name");
    QTest::newRow("restored name, box at the list's first line")
        << AnsiString("\x8E\x52\x93\x63 \x91\xBE\x98\x59") << "鈴木 一郎"_sj;
    QTest::newRow("empty name") << AnsiString("Anyone") << AnsiString();
}

void TestSettingsDialog::showingPutsThePlatesNameInTheOwnerBox() {
    QFETCH(AnsiString, box);
    QFETCH(AnsiString, plate);
    Form2->ComboBox1->SetText(box);
    Form1->Label1->SetCaption(plate);

    QVERIFY(ShowDialog());
    QCOMPARE(Form2->ComboBox1->Text(), plate);
    QCOMPARE(Form2->ComboBox1->lineEdit()->text(), ToQString(plate));
    // Opened only to switch blinking on: the name stays.
    ClickCheckBox(Form2->CheckBox1);
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label1->Caption(), plate);
    QVERIFY(TenmetuOn);

    // A name typed and not confirmed goes with the dialog, as unconfirmed ticks do.
    QVERIFY(ShowDialog());
    QLineEdit* edit = Form2->ComboBox1->lineEdit();
    edit->setFocus();
    edit->selectAll();
    Commit(edit, u"佐藤"_qs);
    QCOMPARE(Form2->ComboBox1->Text(), "佐藤"_sj);
    QVERIFY(Form2->close());
    QVERIFY(ShowDialog());
    QCOMPARE(Form2->ComboBox1->Text(), plate);
    QCOMPARE(Form1->Label1->Caption(), plate);
}

// The reload after the editor (the edit button clears the list and reads it again)
// replaces the names and leaves the edit text as the user left it.
void TestSettingsDialog::reloadKeepsTheEditText_data() {
    QTest::addColumn<int>("pick"); // picked before typing, or -1
    QTest::addColumn<QString>("typed");
    QTest::newRow("typed") << -1 << u"佐藤 花子"_qs;
    QTest::newRow("picked a line, then typed") << 2 << u"田中"_qs;
    QTest::newRow("picked a line") << 2 << QString();
}

void TestSettingsDialog::reloadKeepsTheEditText() {
    QFETCH(int, pick);
    QFETCH(QString, typed);
    LoadList();
    QVERIFY(ShowDialog());
    TComboBox* box = Form2->ComboBox1;
    QLineEdit* edit = box->lineEdit();
    if (pick >= 0) {
        PickInCombo(box, pick);
        // The list's popup took the activation with it.
        Form2->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form2));
    }
    if (!typed.isEmpty()) {
        edit->setFocus();
        edit->selectAll();
        Commit(edit, typed);
    }
    const AnsiString text = box->Text();
    const QString shown = edit->text();
    QCOMPARE(shown, typed.isEmpty() ? u"Sato"_qs : typed);

    box->Clear();
    fixture::WriteList(kList + "Neu\r\n");
    ReadOwnerList();
    QCoreApplication::processEvents();
    QCOMPARE(box->Count(), 5);
    QCOMPARE(box->Item(4), AnsiString("Neu"));
    QCOMPARE(box->Text(), text);
    QCOMPARE(edit->text(), shown);
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label1->Caption(), text);
    box->Clear();
    LoadList();
}

void TestSettingsDialog::tabOrderAndKeys() {
    QVERIFY(ShowDialog());
    TForm2* f = Form2;
    f->ComboBox1->setFocus();
    const QList<QWidget*> forward{f->Button1,   f->Button2, f->Button3,  f->CheckBox1,
                                  f->CheckBox2, f->Button4, f->ComboBox1};
    for (QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(Focused(), next);
    }
    const QList<QWidget*> backward{f->Button4, f->CheckBox2, f->CheckBox1, f->Button3,
                                   f->Button2, f->Button1,   f->ComboBox1};
    for (QWidget* next : backward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(Focused(), next);
    }

    // No default and no cancel button: Enter and Esc on a control that is not a button
    // do nothing, and Esc on a button does nothing either.
    const AnsiString boxText = f->ComboBox1->Text();
    Form1->Label1->SetCaption("before");
    const QList<QPair<QWidget*, Qt::Key>> idle{
        {f->ComboBox1, Qt::Key_Return}, {f->ComboBox1, Qt::Key_Enter},
        {f->ComboBox1, Qt::Key_Escape}, {f->CheckBox1, Qt::Key_Return},
        {f->CheckBox1, Qt::Key_Escape}, {f->Button1, Qt::Key_Escape}};
    for (const auto& [control, key] : idle) {
        control->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY2(f->isVisible(), control->metaObject()->className());
        QCOMPARE(Form1->Label1->Caption(), AnsiString("before"));
        QVERIFY(!f->CheckBox1->Checked());
    }
    // Enter presses the button that has the focus.
    f->Button1->setFocus();
    QTest::keyClick(f->Button1, Qt::Key_Return);
    QVERIFY(!f->isVisible());
    QCOMPARE(Form1->Label1->Caption(), boxText);

    // Shown again, the control that had the focus last has it again.
    QVERIFY(ShowDialog());
    f->Button3->setFocus();
    f->close();
    QVERIFY(ShowDialog());
    QCOMPARE(Focused(), f->Button3);
}

void TestSettingsDialog::showingSetsBoxesFromFlags_data() {
    QTest::addColumn<bool>("tenmetu");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<bool>("blinkTicked"); // ticks left in the hidden dialog
    QTest::addColumn<bool>("memoTicked");
    QTest::newRow("ticks not confirmed are dropped") << false << false << true << true;
    QTest::newRow("flags on") << true << true << false << false;
    QTest::newRow("already so") << true << false << true << false;
}

void TestSettingsDialog::showingSetsBoxesFromFlags() {
    QFETCH(bool, tenmetu);
    QFETCH(bool, memo);
    QFETCH(bool, blinkTicked);
    QFETCH(bool, memoTicked);

    QVERIFY(ShowDialog());
    if (blinkTicked) ClickCheckBox(Form2->CheckBox1);
    if (memoTicked) ClickCheckBox(Form2->CheckBox2);
    QCOMPARE(Form2->CheckBox1->Checked(), blinkTicked);
    QCOMPARE(Form2->CheckBox2->Checked(), memoTicked);
    // A click on the name while shown keeps the ticks.
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    QCOMPARE(Form2->CheckBox1->Checked(), blinkTicked);
    // The close box applies nothing.
    const AnsiString caption = Form1->Label1->Caption();
    QVERIFY(Form2->close());
    QVERIFY(!Form2->isVisible());
    QVERIFY(!TenmetuOn);
    QVERIFY(!MemoOn);
    QCOMPARE(Form1->Label1->Caption(), caption);

    TenmetuOn = tenmetu;
    MemoOn = memo;
    // Every change of a box is made before the dialog becomes visible.
    QList<bool> visibleAtChange;
    {
        QObject watch;
        auto record = [&] { visibleAtChange.append(Form2->isVisible()); };
        connect(Form2->CheckBox1, &QCheckBox::toggled, &watch, record);
        connect(Form2->CheckBox2, &QCheckBox::toggled, &watch, record);
        QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    }
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->CheckBox1->Checked(), tenmetu);
    QCOMPARE(Form2->CheckBox2->Checked(), memo);
    QCOMPARE(visibleAtChange.size(), int(tenmetu != blinkTicked) + int(memo != memoTicked));
    QVERIFY(!visibleAtChange.contains(true));
}

void TestSettingsDialog::okApplies_data() {
    QTest::addColumn<int>("pick");          // the line picked from the list, or -1
    QTest::addColumn<QStringList>("typed"); // over the whole text; "\b" erases
    QTest::addColumn<bool>("blink");
    QTest::addColumn<bool>("memo");
    QTest::addColumn<AnsiString>("name");

    QTest::newRow("picked line keeps its bytes")
        << 1 << QStringList() << true << false << kNumeralLine;
    QTest::newRow("picked half-width line")
        << 3 << QStringList() << false << true << AnsiString("\xBB\xC4\xB3");
    QTest::newRow("typed Japanese")
        << -1 << QStringList{u"佐藤 花子"_qs} << true << true << "佐藤 花子"_sj;
    // Linux input methods give the wave dash where code page 932 means the full-width tilde.
    QTest::newRow("typed wave dash") << -1 << QStringList{u"鈴木\u301C"_qs} << false << false
                                     << AnsiString("\x97\xE9\x96\xD8\x81\x60");
    QTest::newRow("characters code page 932 lacks refused")
        << -1 << QStringList{u"山田"_qs, u"é"_qs, u"\U0001F600"_qs} << false << false << "山田"_sj;
    QTest::newRow("typed in another case than a listed name")
        << -1 << QStringList{u"sato"_qs} << false << false << AnsiString("sato");
    QTest::newRow("typed over a picked line")
        << 0 << QStringList{u"X"_qs} << false << false << AnsiString("X");
    QTest::newRow("empty") << -1 << QStringList{u"\b"_qs} << true << false << AnsiString();
}

void TestSettingsDialog::okApplies() {
    QFETCH(int, pick);
    QFETCH(QStringList, typed);
    QFETCH(bool, blink);
    QFETCH(bool, memo);
    QFETCH(AnsiString, name);

    LoadList();
    QCOMPARE(Form2->ComboBox1->Count(), 4);
    // The blink timer stands still, so that only the dialog changes the name's visibility.
    Form1->Timer1->OnTimer = nullptr;

    QVERIFY(ShowDialog());
    if (blink) ClickCheckBox(Form2->CheckBox1);
    if (memo) ClickCheckBox(Form2->CheckBox2);
    Form1->Edit1->setText(u"memo text"_qs);
    QLineEdit* edit = Form2->ComboBox1->lineEdit();
    if (pick >= 0) {
        PickInCombo(Form2->ComboBox1, pick);
        QCOMPARE(edit->text(), ToQString(Form2->ComboBox1->Item(pick)));
    }
    if (!typed.isEmpty()) {
        edit->setFocus();
        edit->selectAll();
        for (const QString& t : typed) {
            if (t == u"\b"_qs)
                QTest::keyClick(edit, Qt::Key_Backspace);
            else
                Commit(edit, t);
        }
    }
    // Blinking has hidden the name at this moment.
    Form1->Label1->SetVisible(false);
    QTest::mouseClick(Form2->Button1, Qt::LeftButton);

    QCOMPARE(Form1->Label1->Caption(), name);
    QVERIFY(Form1->Label1->Visible());
    QCOMPARE(TenmetuOn, blink);
    QCOMPARE(MemoOn, memo);
    QCOMPARE(Form1->Edit1->Visible(), memo);
    QCOMPARE(Form1->Edit1->text(), u"memo text"_qs);
    QVERIFY(!Form2->isVisible());
    // The owner box keeps the text for the next showing; the list stays as it was.
    QCOMPARE(Form2->ComboBox1->Text(), name);
    QCOMPARE(Form2->ComboBox1->Count(), 4);
    QCOMPARE(Form2->ComboBox1->Item(1), kNumeralLine);
}

void TestSettingsDialog::ownerBoxList() {
    TComboBox* box = Form2->ComboBox1;
    QVERIFY(ShowDialog());
    box->SetText("kept");
    // Clearing the list leaves the edit text.
    box->Clear();
    QCOMPARE(box->Count(), 0);
    QCOMPARE(box->Text(), AnsiString("kept"));
    QCOMPARE(box->lineEdit()->text(), u"kept"_qs);

    // Unsorted: the lines stay in the order they were added. The open list is as high as
    // its lines, at least one (an empty list opens one blank line high) and at most eight.
    for (int n : {12, 1, 0}) {
        box->Clear();
        for (int i = 0; i < n; ++i) box->Add(AnsiString(1, char('Z' - i)));
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(view->isVisible());
        QCOMPARE(box->Count(), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(view->model()->index(i, 0).data().toString(), QString(QChar(u'Z' - i)));
        const int row = view->sizeHintForRow(0);
        QVERIFY(row > 0);
        QCOMPARE(view->viewport()->height() / row, std::clamp(n, 1, 8));
        // Enter on the blank line picks nothing.
        QTest::keyClick(view, Qt::Key_Return);
        box->hidePopup();
        QCOMPARE(box->Text(), AnsiString(n > 0 ? "Z" : "kept"));
        QCOMPARE(view->model()->rowCount(), n);
        box->SetText("kept");
    }

    box->Clear();
    LoadList();
    box->SetText("Anyone");
}

void TestSettingsDialog::fontButton_data() {
    QTest::addColumn<QString>("face");   // typed in the face field, or empty
    QTest::addColumn<QString>("colour"); // picked in the colour list, or empty
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<AnsiString>("name");
    QTest::addColumn<int>("charset");
    QTest::addColumn<TColor>("color");

    const AnsiString ms = "ＭＳ Ｐゴシック"_sj;
    QTest::newRow("OK without changes")
        << QString() << QString() << true << ms << SHIFTJIS_CHARSET << clBlack;
    QTest::newRow("another face brings its script")
        << u"DejaVu Sans"_qs << QString() << true << AnsiString("DejaVu Sans") << ANSI_CHARSET
        << clBlack;
    QTest::newRow("colour picked")
        << QString() << u"赤"_qs << true << ms << SHIFTJIS_CHARSET << clRed;
    QTest::newRow("cancelled") << u"DejaVu Sans"_qs << u"赤"_qs << false << ms << SHIFTJIS_CHARSET
                               << clBlack;
}

void TestSettingsDialog::fontButton() {
    QFETCH(QString, face);
    QFETCH(QString, colour);
    QFETCH(bool, confirm);
    QFETCH(AnsiString, name);
    QFETCH(int, charset);
    QFETCH(TColor, color);
    for (const char* family : {"IPAPGothic", "DejaVu Sans"})
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            QFAIL("the IPA and DejaVu fonts are needed: tools/install-deps.sh installs them");

    // The name's font from the layout, with styles and a pitch of its own.
    TFont given;
    given.Assign(Form1->Label1->Font);
    given.SetName("ＭＳ Ｐゴシック"_sj);
    given.SetHeight(-64);
    given.SetCharset(SHIFTJIS_CHARSET);
    given.SetColor(clBlack);
    given.SetStyle(fsBold | fsUnderline);
    given.SetPitch(fpVariable);
    Form1->Label1->Font.Assign(given);

    QVERIFY(ShowDialog());
    QString faceShown, sizeShown, styleShown;
    bool underlineShown = false;
    WhenModal([&](QDialog* dlg) {
        faceShown = Child<QLineEdit>(dlg, "faceEdit")->text();
        sizeShown = Child<QLineEdit>(dlg, "sizeEdit")->text();
        styleShown = Child<QLineEdit>(dlg, "styleEdit")->text();
        underlineShown = Child<QCheckBox>(dlg, "underline")->isChecked();
        if (!face.isEmpty()) {
            auto* edit = Child<QLineEdit>(dlg, "faceEdit");
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, face);
        }
        if (!colour.isEmpty()) {
            auto* colours = Child<QComboBox>(dlg, "colorBox");
            PickInCombo(colours, colours->findText(colour));
        }
        QTest::mouseClick(Child<QPushButton>(dlg, confirm ? "ok" : "cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(Form2->Button2, Qt::LeftButton);

    // The chooser started from the name's whole font.
    QCOMPARE(faceShown, u"ＭＳ Ｐゴシック"_qs);
    QCOMPARE(sizeShown, u"48"_qs);
    QCOMPARE(styleShown, u"太字"_qs);
    QVERIFY(underlineShown);

    TFont expected;
    expected.Assign(given);
    expected.SetName(name);
    expected.SetCharset(charset);
    expected.SetColor(color);
    const TFont& now = Form1->Label1->Font;
    QCOMPARE(now.Name(), expected.Name());
    QCOMPARE(now.Height(), expected.Height());
    QCOMPARE(now.Charset(), expected.Charset());
    QCOMPARE(now.Color(), expected.Color());
    QCOMPARE(now.Style(), expected.Style());
    QCOMPARE(now.Pitch(), expected.Pitch());
    QVERIFY(Form2->isVisible());
    Form2->close();
    given.SetStyle(0);
    Form1->Label1->Font.Assign(given);
}

void TestSettingsDialog::colourButtonAndCustomColours() {
    QCOMPARE(Form1->Panel1->Color(), clBtnFace);
    QVERIFY(Form1->Label1->ParentColor());
    QVERIFY(ShowDialog());

    // Confirmed as shown: the system colour becomes its present RGB value.
    QColor shown;
    WhenModal([&](QDialog* dlg) {
        shown = static_cast<QColorDialog*>(dlg)->currentColor();
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(shown, ToQColor(clBtnFace));
    QCOMPARE(Form1->Panel1->Color(), ColorToRGB(clBtnFace));
    QVERIFY(!IsSysColor(Form1->Panel1->Color()));

    // A colour added to the custom colours and confirmed; the name's area follows.
    const QColor first(0x11, 0x22, 0x33);
    WhenModal([&](QDialog* dlg) {
        AddCustomColor(dlg, first);
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Panel1->Color(), RGBColor(0x11, 0x22, 0x33));
    QCOMPARE(Form1->Label1->Color(), RGBColor(0x11, 0x22, 0x33));
    QCOMPARE(Form2->ColorDialog1->CustomColors[0], RGBColor(0x11, 0x22, 0x33));

    // Offered at the next use; another one added there and cancelled is dropped.
    QColor offered;
    WhenModal([&](QDialog* dlg) {
        shown = static_cast<QColorDialog*>(dlg)->currentColor();
        offered = QColorDialog::customColor(0);
        AddCustomColor(dlg, QColor(0x44, 0x55, 0x66));
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    const auto kept = Form2->ColorDialog1->CustomColors;
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(shown, first);
    QCOMPARE(offered, first);
    QCOMPARE(Form1->Panel1->Color(), RGBColor(0x11, 0x22, 0x33));
    QVERIFY(Form2->ColorDialog1->CustomColors == kept);

    QColor offeredAgain, unset;
    WhenModal([&](QDialog*) {
        offeredAgain = QColorDialog::customColor(0);
        unset = QColorDialog::customColor(1);
    });
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(offeredAgain, first);
    QCOMPARE(unset, QColor(Qt::white));
}

void TestSettingsDialog::standardDialogsAreTaskModal_data() {
    QTest::addColumn<bool>("font");
    QTest::newRow("font dialog") << true;
    QTest::newRow("colour dialog") << false;
}

void TestSettingsDialog::standardDialogsAreTaskModal() {
    QFETCH(bool, font);
    TButton* button = font ? Form2->Button2 : Form2->Button3;
    QVERIFY(ShowDialog());
    const AnsiString caption = Form1->Label1->Caption();
    bool plateEnabled = true, dialogEnabled = true, shownAfterClicks = false;
    bool tickedAfterClicks = true;
    WhenModal([&](QDialog* dlg) {
        plateEnabled = Form1->isEnabled();
        dialogEnabled = Form2->isEnabled();
        // "了解" would hide the dialog; the box would take the tick.
        QTest::mouseClick(Form2->Button1, Qt::LeftButton);
        ClickCheckBox(Form2->CheckBox1);
        shownAfterClicks = Form2->isVisible();
        tickedAfterClicks = Form2->CheckBox1->Checked();
        dlg->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!plateEnabled);
    QVERIFY(!dialogEnabled);
    QVERIFY(shownAfterClicks);
    QVERIFY(!tickedAfterClicks);
    QCOMPARE(Form1->Label1->Caption(), caption);
    QVERIFY(Form1->isEnabled());
    QVERIFY(Form2->isEnabled());
    // The dialog is active again, its button still has the focus.
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QCOMPARE(QApplication::activeWindow(), Form2);
    QCOMPARE(Focused(), button);
}

void TestSettingsDialog::newBackgroundLeavesOwnLabelColour() {
    // A colour of the name's own (as a restored record gives it) stays.
    Form1->Label1->SetColor(clYellow);
    QVERIFY(!Form1->Label1->ParentColor());
    QVERIFY(ShowDialog());
    WhenModal([&](QDialog* dlg) {
        static_cast<QColorDialog*>(dlg)->setCurrentColor(Qt::red);
        QTest::mouseClick(ColorDialogButton(dlg, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseClick(Form2->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Panel1->Color(), clRed);
    QCOMPARE(Form1->Label1->Color(), clYellow);
}

void TestSettingsDialog::scalesWithTextHeight() {
    // At 120 pixels per inch the font is 15 pixels high, and the controls grow by 15/12;
    // the outer size stays.
    const int ppi = Screen::PixelsPerInch;
    Screen::PixelsPerInch = 120;
    TForm2 f;
    Screen::PixelsPerInch = ppi;
    QCOMPARE(f.Label1->Font.Height(), -15);
    QCOMPARE(f.font().pixelSize(), 15);
    QCOMPARE(f.Label1->pos(), QPoint(70, 8));
    QCOMPARE(f.ComboBox1->geometry(), QRect(73, 80, 168, 25));
    QCOMPARE(f.Button1->geometry(), QRect(38, 168, 257, 25));
    QCOMPARE(f.Image1->geometry(), QRect(16, 0, 33, 33));
    QCOMPARE(f.Width(), 278);
    QCOMPARE(f.Height(), 189);
}

int main(int argc, char** argv) {
    fixture::PrepareEnvironment();
    TApplication app(argc, argv);
    TestSettingsDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_settingsdialog.moc"
