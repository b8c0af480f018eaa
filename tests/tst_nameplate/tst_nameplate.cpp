#include "AppFixture.h"
#include "Exception.h"
#include "QtEdge.h"
#include "TextFile.h"
#include "WindowSystem.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QToolTip>

Q_DECLARE_METATYPE(TFont)

namespace {

// Moves the pointer onto the widget as a hand does, in two steps, and waits until the
// widget has seen it move there: a real window system reports a move some time after the
// pointer was put there, and Qt for Windows takes the first move into a window for
// entering it only.
void MovePointer(QWidget* widget, QPoint pos) {
    struct MoveSeen : QObject {
        QWidget* target = nullptr;
        bool seen = false;
        bool eventFilter(QObject* o, QEvent* e) override {
            auto* w = qobject_cast<QWidget*>(o);
            if (e->type() == QEvent::MouseMove && w && (w == target || target->isAncestorOf(w)))
                seen = true;
            return false;
        }
    } move;
    move.target = widget;
    qApp->installEventFilter(&move);
    QElapsedTimer waited;
    waited.start();
    QTest::mouseMove(widget, pos - QPoint(1, 0));
    while (!widget->underMouse() && waited.elapsed() < 5000) QTest::qWait(1);
    move.seen = false;
    QTest::mouseMove(widget, pos);
    while (!move.seen && waited.elapsed() < 5000) QTest::qWait(1);
    qApp->removeEventFilter(&move);
}

} // namespace

class TestNamePlate : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsWithFirstNameAndLayoutLook();
    void drawnInTheFaceOfItsFont_data();
    void drawnInTheFaceOfItsFont();
    void labelColourRule_data();
    void labelColourRule();
    void labelTextEndsAtNul();
    void layoutOnResize_data();
    void layoutOnResize();
    void blinksOnlyWhileTenmetuOn();
    void clickShowsDialogAndOnlyRaisesItWhenShown();
    void failureIsReportedAndHandlerStops();
    void failingCloseQueryKeepsPlateOpen();
    void ownerBoxMadeAfterTheFirstPaint();
    void editFieldsLeaveTheApplicationFont();
    void focusGoesToVisibleMemoField();
    void hintsFollowThePointer();
    void placeOffTheScreen_data();
    void placeOffTheScreen();
    void quitWaitsForNestedWait();

private:
    bool madeAtShow_ = true;
};

void TestNamePlate::initTestCase() {
    fixture::WriteList(QByteArray("\x8E\x52\x93\x63 \x91\xBE\x98\x59\r\nB\r\n"));
    fixture::CreateForms();
    Application->ShowMainForm(SW_SHOWNORMAL);
    QVERIFY(Form1->isVisible());
    // Its edit field is the last thing made.
    madeAtShow_ = Form2->ComboBox1->lineEdit() != nullptr;
}

void TestNamePlate::startsWithFirstNameAndLayoutLook() {
    QCOMPARE(Form1->Caption(), "名乗板 Ver1.1"_sj);
    QCOMPARE(Application->Title(), "名乗板 Ver1.0"_sj);
    QCOMPARE(Form1->Label1->Caption(), AnsiString("\x8E\x52\x93\x63 \x91\xBE\x98\x59"));
    QCOMPARE(Form2->ComboBox1->Text(), AnsiString("\x8E\x52\x93\x63 \x91\xBE\x98\x59"));
    QCOMPARE(Form2->ComboBox1->Count(), 2);
    QCOMPARE(Form1->Width(), 365);
    QCOMPARE(Form1->Height(), 132);
    QCOMPARE(Form1->Label1->Font.Name(), "ＭＳ Ｐゴシック"_sj);
    QCOMPARE(Form1->Label1->Font.Height(), -64);
    QCOMPARE(Form1->Label1->Font.Size(), 48);
    QCOMPARE(Form1->Label1->Font.Color(), clBlack);
    QCOMPARE(Form1->Label1->Color(), clBtnFace);
    QVERIFY(Form1->Label1->ParentColor());
    QCOMPARE(Form1->Panel1->Color(), clBtnFace);
    // No stored record: MemoOn is false, so the sentence shows instead of the memo field.
    QVERIFY(!Form1->Edit1->Visible());
    QVERIFY(Form1->Label2->isVisible());
    QCOMPARE(Form1->Panel2->height(), 33);
    QCOMPARE(Form1->Label1->geometry(), Form1->Panel1->rect().adjusted(1, 1, -1, -1));
}

void TestNamePlate::drawnInTheFaceOfItsFont_data() {
    QTest::addColumn<TFont>("font");
    QTest::newRow("name, Windows face")
        << TFont("ＭＳ Ｐゴシック"_sj, -64, SHIFTJIS_CHARSET, clBlack);
    QTest::newRow("fixed-pitch Windows face")
        << TFont("ＭＳ ゴシック"_sj, -12, SHIFTJIS_CHARSET, clWindowText);
}

void TestNamePlate::drawnInTheFaceOfItsFont() {
    // The one family a self-drawn control uses is the face that the full list reaches.
    QFETCH(TFont, font);
    const QFontInfo drawn(ToDrawingQFont(font));
    const QFontInfo full(ToQFont(font));
    QCOMPARE(drawn.family(), full.family());
    QCOMPARE(drawn.pixelSize(), full.pixelSize());
}

void TestNamePlate::labelColourRule_data() {
    QTest::addColumn<QList<int>>("steps"); // >0: panel colour, <0: label colour (negated)
    QTest::addColumn<int>("labelColour");
    QTest::addColumn<bool>("follows");
    QTest::newRow("follows the panel") << QList<int>{clRed} << int(clRed) << true;
    QTest::newRow("same colour keeps following")
        << QList<int>{-int(clBtnFace & 0x7FFFFFFF), clRed} << int(clRed) << true;
    QTest::newRow("own colour kept for good") << QList<int>{-clBlue, clRed} << int(clBlue) << false;
    QTest::newRow("own colour equal to panel's later")
        << QList<int>{clRed, -clBlue, clBlue, clLime} << int(clBlue) << false;
}

void TestNamePlate::labelColourRule() {
    QFETCH(QList<int>, steps);
    QFETCH(int, labelColour);
    QFETCH(bool, follows);
    TPanel panel(nullptr);
    TLabel label(&panel);
    for (int s : steps) {
        if (s >= 0)
            panel.SetColor(s);
        else
            label.SetColor(s == -int(clBtnFace & 0x7FFFFFFF) ? clBtnFace : -s);
    }
    QCOMPARE(label.Color(), labelColour);
    QCOMPARE(label.ParentColor(), follows);
}

void TestNamePlate::labelTextEndsAtNul() {
    TPanel panel(nullptr);
    TLabel label(&panel);
    label.SetCaption(AnsiString("AB\0CD", 5));
    QCOMPARE(label.Caption(), AnsiString("AB"));
}

void TestNamePlate::layoutOnResize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("nameAreaLeft");
    QTest::newRow("wider") << 500 << 132 << true;
    QTest::newRow("lower") << 365 << 70 << true;
    QTest::newRow("too low") << 365 << 30 << false;
}

void TestNamePlate::layoutOnResize() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, nameAreaLeft);
    Form1->SetWidth(365);
    Form1->SetHeight(132);
    const QRect before = Form1->Panel1->geometry();
    const QRect sentence = Form1->Label2->geometry();
    const QRect memo = Form1->Edit1->geometry();
    Form1->SetWidth(width);
    Form1->SetHeight(height);
    QCOMPARE(Form1->Width(), width);
    QCOMPARE(Form1->Height(), height);
    const QSize client = Form1->size();
    // The bottom panel keeps its 33 pixels on the bottom edge at the full width.
    QCOMPARE(Form1->Panel2->geometry(), QRect(0, client.height() - 33, client.width(), 33));
    if (nameAreaLeft)
        QCOMPARE(Form1->Panel1->geometry(), QRect(0, 0, client.width(), client.height() - 33));
    else
        QCOMPARE(Form1->Panel1->geometry(), before);
    QCOMPARE(Form1->Label1->geometry(), Form1->Panel1->rect().adjusted(1, 1, -1, -1));
    QCOMPARE(Form1->Label2->geometry(), sentence);
    QCOMPARE(Form1->Edit1->geometry(), memo);
    Form1->SetWidth(365);
    Form1->SetHeight(132);
}

void TestNamePlate::blinksOnlyWhileTenmetuOn() {
    TenmetuOn = false;
    Form1->flush(nullptr);
    QVERIFY(Form1->Label1->Visible());
    TenmetuOn = true;
    Form1->flush(nullptr);
    QVERIFY(!Form1->Label1->Visible());
    Form1->flush(nullptr);
    QVERIFY(Form1->Label1->Visible());
    // The blink timer itself toggles the name every 500 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Label1->Visible(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Label1->Visible(), 3000);
    TenmetuOn = false;
    Form1->Label1->SetVisible(true);
    QCOMPARE(Form1->Label1->geometry(), Form1->Panel1->rect().adjusted(1, 1, -1, -1));
}

void TestNamePlate::clickShowsDialogAndOnlyRaisesItWhenShown() {
    QVERIFY(!Form2->isVisible());
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->Caption(), AnsiString("About"));
    QVERIFY(!Form2->CheckBox1->Checked());
    Form2->CheckBox1->SetChecked(true); // not confirmed
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    QVERIFY(Form2->CheckBox1->Checked());
    Form2->Close();
    QVERIFY(!Form2->isVisible());
    // A click on the bare panel while the name is blinked off shows it too, afresh.
    Form1->Label1->SetVisible(false);
    QTest::mouseClick(Form1->Panel1, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(Form2->isVisible());
    QVERIFY(!Form2->CheckBox1->Checked());
    Form2->Close();
    Form1->Label1->SetVisible(true);
}

void TestNamePlate::failureIsReportedAndHandlerStops() {
    bool before = false, after = false, plateDisabled = false;
    AnsiString caption, text;
    auto seen = fixture::AnswerNextBox([&](QWidget* box) {
        caption = fixture::BoxCaption(box);
        text = fixture::BoxText(box);
        plateDisabled = !Form1->isEnabled();
    });
    auto saved = Form1->Label1->OnClick;
    // The failure comes from the call itself, so the handler's rest runs if it does not.
    Form1->Label1->OnClick = [&](TObject*) {
        before = true;
        TextFile missing("no such list.lst");
        after = true;
    };
    QTest::mouseClick(Form1->Label1, Qt::LeftButton);
    Form1->Label1->OnClick = saved;
    QVERIFY(*seen);
    QVERIFY(before);
    QVERIFY(!after);
    QCOMPARE(caption, "名乗板 Ver1.0"_sj);
    QCOMPARE(text, "ﾌｧｲﾙが見つかりません."_sj);
    QVERIFY(plateDisabled);
    QVERIFY(Form1->isEnabled());
}

void TestNamePlate::failingCloseQueryKeepsPlateOpen() {
    if (fixture::UsersStoreExists()) QSKIP("the user's own store is there and is left alone");
    const fixture::StoreBlock blocked;
    QVERIFY(blocked);
    AnsiString text;
    auto seen = fixture::AnswerNextBox([&](QWidget* box) { text = fixture::BoxText(box); });
    Form1->Close();
    QVERIFY(*seen);
    QCOMPARE(text, "'Width' の設定に失敗しました."_sj);
    QCoreApplication::processEvents();
    QVERIFY(Form1->isVisible());
    QVERIFY(!Application->Terminated());
}

void TestNamePlate::ownerBoxMadeAfterTheFirstPaint() {
    // The owner box is not on the screen at the start: its edit field and list come once
    // the plate is.
    QVERIFY(!madeAtShow_);
    QTRY_VERIFY(Form2->ComboBox1->lineEdit());
    // The owner box then shows the lines and the text it was given before.
    QComboBox* box = Form2->ComboBox1;
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), u"B"_qs);
    QCOMPARE(box->lineEdit()->text(), u"山田 太郎"_qs);
    QVERIFY(box->lineEdit()->validator());
}

void TestNamePlate::editFieldsLeaveTheApplicationFont() {
    // Edit fields are made while the application's font is their own; after that the
    // application has its own font back, and the field keeps its parent's.
    const QFont app = QGuiApplication::font();
    QWidget parent;
    QFont own(u"DejaVu Sans"_qs);
    own.setPixelSize(23);
    parent.setFont(own);
    auto* edit = new TEdit(&parent);
    auto* box = new TComboBox(&parent);
    box->MakeNow();
    QCOMPARE(QGuiApplication::font(), app);
    QCOMPARE(edit->font().pixelSize(), 23);
    QCOMPARE(box->lineEdit()->font().pixelSize(), 23);
}

void TestNamePlate::focusGoesToVisibleMemoField() {
    Form1->Edit1->SetVisible(true);
    QApplication::setActiveWindow(Form2);
    QApplication::setActiveWindow(Form1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->Edit1));
    // Hidden while it has the focus: the window itself keeps it, no other control.
    Form1->Edit1->SetVisible(false);
    QVERIFY(QApplication::focusWidget() != Form1->Edit1);
    QVERIFY(!Form1->Panel1->hasFocus() && !Form1->Panel2->hasFocus());
}

void TestNamePlate::hintsFollowThePointer() {
    const QString nameHint = u"ここをクリックすると設定を変更できます。"_qs;
    const QString memoHint = u"メモを書くことができます。"_qs;
    Form1->Edit1->SetVisible(true);
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    MovePointer(Form1->Label1, QPoint(40, 30));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == nameHint, 3000);

    // The pointer rests a moment, then goes off the control: the hint goes at once, not
    // after a pause.
    QTest::qWait(100);
    MovePointer(Form1->Edit1, QPoint(20, 10));
    // The next hint may already be there on a slow machine; the one left is not.
    QVERIFY(!QToolTip::isVisible() || QToolTip::text() != nameHint);
    // Right after another hint the next one follows (after the short pause, not the usual
    // one). Waited for as an event: how soon it comes is the benchmarks' to measure, not a
    // loaded test machine's.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == memoHint, 5000);
    MovePointer(Form1->Label1, QPoint(40, 30));
    QVERIFY(!QToolTip::isVisible() || QToolTip::text() != memoHint);
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible() && QToolTip::text() == nameHint, 5000);
    MovePointer(Form1->Panel2, QPoint(352, 16));
    QVERIFY(!QToolTip::isVisible());
    Form1->Edit1->SetVisible(false);
}

void TestNamePlate::placeOffTheScreen_data() {
    const QRect a = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<QPoint>("shown");
    // Partly on the screen: exactly where it was stored.
    QTest::newRow("partly off the right")
        << QPoint(a.right() - 50, 10) << QPoint(a.right() - 50, 10);
    QTest::newRow("partly above") << QPoint(10, a.top() - 90) << QPoint(10, a.top() - 90);
    // Wholly off: onto the nearest edge, moved as little as it can be.
    QTest::newRow("right of the screen")
        << QPoint(a.right() + 500, 10) << QPoint(a.right() + 1 - 300, 10);
    QTest::newRow("below and left")
        << QPoint(a.left() - 2000, a.bottom() + 40) << QPoint(a.left(), a.bottom() + 1 - 100);
}

void TestNamePlate::placeOffTheScreen() {
    QFETCH(QPoint, stored);
    QFETCH(QPoint, shown);
    TForm form;
    form.SetBounds(stored.x(), stored.y(), 300, 100);
    form.Show();
    QCOMPARE(QPoint(form.Left(), form.Top()), shown);
    // The native window itself, by the outer rectangle its window system counts.
    QCOMPARE(WindowSystem::Current().OuterBounds(&form).topLeft(), shown);
}

void TestNamePlate::quitWaitsForNestedWait() {
    bool terminatedInside = false, stillInsideWhenTaken = false, loopEndedEarly = false;
    bool waitEnded = false;
    QTimer::singleShot(0, [&] {
        // A handler waiting in a nested loop, as the editor wait does.
        Application->EnterNestedLoop();
        Form1->Close();
        QEventLoop inner;
        QTimer::singleShot(100, &inner, &QEventLoop::quit);
        inner.exec();
        terminatedInside = Application->Terminated();
        stillInsideWhenTaken = Form1->isVisible();
        waitEnded = true;
        Application->LeaveNestedLoop();
    });
    Application->Run();
    loopEndedEarly = !waitEnded;
    QVERIFY(terminatedInside);
    QVERIFY(stillInsideWhenTaken);
    QVERIFY(!loopEndedEarly);
    QVERIFY(!Form1->isVisible());
    // The close saved the plate.
    QVERIFY(fixture::StoreSaved());
}

int main(int argc, char** argv) {
    fixture::PrepareEnvironment();
    TApplication app(argc, argv);
    TestNamePlate t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_nameplate.moc"
