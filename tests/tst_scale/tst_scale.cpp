#include "AppFixture.h"
#include "Screen.h"
#include "Settings.h"
#include "TRegistry.h"
#include "WindowSystem.h"

#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cmath>

Q_DECLARE_METATYPE(QWidget*)

namespace {

// The frame the layouts' outer sizes were drawn for: what they leave inside it is the
// layout's client area, which no frame may make smaller.
constexpr QMargins kLayoutFrame(4, 23, 4, 4);
const QSize kPlateClient = QSize(365, 132).shrunkBy(kLayoutFrame);
const QSize kAboutClient = QSize(278, 189).shrunkBy(kLayoutFrame);

// The record the plate starts with: a place a pixel off any multiple of the scales, so that
// a rounding anywhere shows in what is stored again.
constexpr int kStoredLeft = 111;
constexpr int kStoredTop = 113;

const char* const kKey = "\\Software\\Quillmoor\\Plaqo";

// Device pixels for one of the window's own units.
qreal ScaleOf(const QWidget* w) { return w->devicePixelRatio(); }
qreal Scale() { return ScaleOf(Form1); }

// The runner asks for a start without a stored record: the plate at the layout's size.
bool FirstStart() { return qEnvironmentVariableIsSet("PLAQO_SCALE_FIRST_START"); }

bool OnWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// The client area in device pixels as the window system holds it.
QSize DeviceClient(QWidget* w) {
#ifdef _WIN32
    RECT r;
    GetClientRect(reinterpret_cast<HWND>(w->winId()), &r);
    return {int(r.right), int(r.bottom)};
#else
    return w->size() * ScaleOf(w);
#endif
}

// A control's rectangle in its window's client area, in device pixels, edge by edge as the
// window is drawn.
QRect DeviceRect(QWidget* control) {
    const qreal s = ScaleOf(control->window());
    const QRect r(control->mapTo(control->window(), QPoint()), control->size());
    const int left = qRound(r.left() * s), top = qRound(r.top() * s);
    return QRect(left, top, qRound((r.left() + r.width()) * s) - left,
                 qRound((r.top() + r.height()) * s) - top);
}

QRect Scaled(QRect r, qreal s) {
    return QRectF(r.left() * s, r.top() * s, r.width() * s, r.height() * s).toRect();
}

// Each edge within a pixel.
bool Near(QRect a, QRect b) {
    return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
}

QRect Bounds(const TForm* f) { return QRect(f->Left(), f->Top(), f->Width(), f->Height()); }

// The window is on the screen and its frame known: what it reports from then on is final.
bool Framed(TForm* f) {
    return QTest::qWaitForWindowExposed(f) &&
           QTest::qWaitFor([f] { return WindowSystem::Current().FrameReported(f); });
}

QString Text(QRect r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void clientArea_data();
    void clientArea();
    void controlsInProportion_data();
    void controlsInProportion();
    void restoredRecordSavedUnchanged();
    void boundsReadBackAsSet_data();
    void boundsReadBackAsSet();
    void fontSizeKeepsItsPoints();
    void movedToAnotherScale();
};

void TestScale::initTestCase() {
    fixture::WriteList(QByteArray("\x8E\x52\x93\x63 \x91\xBE\x98\x59\r\n"));
    // A first start shows the plate at the layout's size, which a stored size replaces.
    if (!FirstStart()) {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kKey, true));
        reg.WriteInteger("Width", 365);
        reg.WriteInteger("Height", 132);
        reg.WriteInteger("Top", kStoredTop);
        reg.WriteInteger("Left", kStoredLeft);
        reg.WriteString("Name", "Name");
        reg.WriteString("Font", "ＭＳ Ｐゴシック"_sj);
        reg.WriteInteger("FColor", clBtnFace);
        reg.WriteInteger("FSize", 48);
        reg.WriteInteger("BColor", clBtnFace);
        reg.WriteBool("Tenmetu", false);
        reg.WriteBool("Memo", false);
        reg.CloseKey();
    }
    fixture::CreateForms();
    Application->ShowMainForm(SW_SHOWNORMAL);
    QVERIFY(Framed(Form1));
    Form2->Show();
    QVERIFY(Framed(Form2));
    // Runners say which scale they set up, so that one that failed to is not taken for 100 %.
    if (const QByteArray want = qgetenv("PLAQO_EXPECT_SCALE"); !want.isEmpty())
        QCOMPARE(Scale(), want.toDouble());
    qInfo("scale %g, plate %s, client %dx%d device; About %s, client %dx%d device", Scale(),
          qPrintable(Text(Bounds(Form1))), DeviceClient(Form1).width(),
          DeviceClient(Form1).height(), qPrintable(Text(Bounds(Form2))),
          DeviceClient(Form2).width(), DeviceClient(Form2).height());
}

void TestScale::clientArea_data() {
    QTest::addColumn<QWidget*>("window");
    QTest::addColumn<QSize>("layout");
    QTest::newRow("plate") << static_cast<QWidget*>(Form1) << kPlateClient;
    QTest::newRow("About") << static_cast<QWidget*>(Form2) << kAboutClient;
}

void TestScale::clientArea() {
    QFETCH(QWidget*, window);
    QFETCH(QSize, layout);
    const QSize client = DeviceClient(window);
    const QSize want = layout * Scale();
    // Never less than the layout's client area, whatever the frame: no control is cut off.
    QVERIFY2(client.width() >= want.width() - 1 && client.height() >= want.height() - 1,
             qPrintable(QStringLiteral("client %1x%2, layout at this scale %3x%4")
                            .arg(client.width())
                            .arg(client.height())
                            .arg(want.width())
                            .arg(want.height())));
    // Wine's frame at 96 pixels per inch is the one the layouts were drawn for: the client
    // area is the layout's, only larger.
    if (OnWine())
        QVERIFY2(client.width() <= want.width() + 1 && client.height() <= want.height() + 1,
                 qPrintable(QStringLiteral("client %1x%2, layout at this scale %3x%4")
                                .arg(client.width())
                                .arg(client.height())
                                .arg(want.width())
                                .arg(want.height())));
}

void TestScale::controlsInProportion_data() {
    QTest::addColumn<QWidget*>("control");
    QTest::addColumn<QRect>("layout");
    // Labels of the dialog size themselves to their text: only their place is the layout's.
    QTest::addColumn<bool>("placeOnly");
    const auto row = [](const char* name, QWidget* c, QRect r, bool placeOnly = false) {
        QTest::newRow(name) << c << r << placeOnly;
    };
    // The plate's panels follow its client area; the sentence and the memo field keep their
    // place in the bottom panel.
    const QSize c = Form1->size();
    row("plate Panel1", Form1->Panel1, QRect(0, 0, c.width(), c.height() - 33));
    row("plate Label1", Form1->Label1, QRect(1, 1, c.width() - 2, c.height() - 35));
    row("plate Panel2", Form1->Panel2, QRect(0, c.height() - 33, c.width(), 33));
    row("plate Label2", Form1->Label2, QRect(8, c.height() - 33 + 11, 337, 14));
    row("plate Edit1", Form1->Edit1, QRect(8, c.height() - 33 + 8, 340, 20));
    row("About Label1", Form2->Label1, QRect(56, 6, 150, 12), true);
    row("About Label2", Form2->Label2, QRect(99, 51, 48, 12), true);
    row("About Label3", Form2->Label3, QRect(24, 32, 212, 12), true);
    row("About Label4", Form2->Label4, QRect(6, 64, 42, 12), true);
    row("About Image1", Form2->Image1, QRect(13, 0, 26, 26));
    row("About ComboBox1", Form2->ComboBox1, QRect(58, 64, 135, 20));
    row("About Button1", Form2->Button1, QRect(30, 134, 206, 20));
    row("About Button2", Form2->Button2, QRect(30, 90, 97, 20));
    row("About Button3", Form2->Button3, QRect(133, 90, 103, 20));
    row("About CheckBox1", Form2->CheckBox1, QRect(30, 115, 84, 14));
    row("About CheckBox2", Form2->CheckBox2, QRect(133, 115, 103, 14));
    row("About Button4", Form2->Button4, QRect(200, 64, 41, 17));
}

void TestScale::controlsInProportion() {
    QFETCH(QWidget*, control);
    QFETCH(QRect, layout);
    QFETCH(bool, placeOnly);
    const qreal s = Scale();
    const QRect got = DeviceRect(control);
    const QRect want = Scaled(layout, s);
    const QString text = QStringLiteral("at %1: %2, the layout's %3 at this scale %4")
                             .arg(s)
                             .arg(Text(got))
                             .arg(Text(layout))
                             .arg(Text(want));
    if (placeOnly)
        QVERIFY2(std::abs(got.left() - want.left()) <= 1 && std::abs(got.top() - want.top()) <= 1,
                 qPrintable(text));
    else
        QVERIFY2(Near(got, want), qPrintable(text));
    // Inside the window's client area, as the window system has it: nothing is cut off
    // (the bottom panel's sentence is wider than a narrow plate by the layout's own rule).
    const QSize client = DeviceClient(control->window());
    QVERIFY2(got.bottom() < client.height() + 1,
             qPrintable(text +
                        QStringLiteral(", client %1x%2").arg(client.width()).arg(client.height())));
    if (control->window() == Form2) QVERIFY2(got.right() < client.width() + 1, qPrintable(text));
}

void TestScale::restoredRecordSavedUnchanged() {
    if (FirstStart()) QSKIP("started without a record");
    // Started from the record, closed without a move: what is stored again is what was read.
    SaveSettings();
    TRegistry reg;
    QVERIFY(reg.OpenKey(kKey, false));
    QCOMPARE(reg.ReadInteger("Width"), 365);
    QCOMPARE(reg.ReadInteger("Height"), 132);
    QCOMPARE(reg.ReadInteger("Top"), kStoredTop);
    QCOMPARE(reg.ReadInteger("Left"), kStoredLeft);
    QCOMPARE(reg.ReadInteger("FSize"), 48);
    reg.CloseKey();
}

void TestScale::boundsReadBackAsSet_data() {
    QTest::addColumn<QRect>("bounds");
    QTest::newRow("layout size") << QRect(111, 112, 365, 132);
    QTest::newRow("even") << QRect(120, 96, 420, 150);
    QTest::newRow("odd") << QRect(97, 203, 419, 141);
    QTest::newRow("small") << QRect(301, 77, 201, 83);
}

void TestScale::boundsReadBackAsSet() {
    QFETCH(QRect, bounds);
    TForm form;
    form.SetCaption("bounds");
    form.SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    form.Show();
    QVERIFY(Framed(&form));
    QTRY_COMPARE(Bounds(&form), bounds);
    // Read again once more has come from the window system: it stays.
    form.raise();
    QCoreApplication::processEvents();
    QCOMPARE(Bounds(&form), bounds);
}

void TestScale::fontSizeKeepsItsPoints() {
    // The plate's name keeps its point size at every scale: it is drawn larger, as the
    // whole window is.
    QCOMPARE(Screen::PixelsPerInch, 96);
    QCOMPARE(Form1->Label1->Font.Size(), 48);
    QCOMPARE(Form1->Label1->Font.Height(), -64);
}

void TestScale::movedToAnotherScale() {
    // Where monitors of different scales are set up, a window moved onto the other keeps its
    // size in its own units and is drawn at that monitor's scale.
    const QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* other = nullptr;
    for (QScreen* s : screens)
        if (s->devicePixelRatio() != Form1->screen()->devicePixelRatio()) other = s;
    if (!other) QSKIP("no monitor of another scale");
    const QRect before = Bounds(Form1);
    const qreal scale = other->devicePixelRatio();
    const QPoint place = other->geometry().topLeft() + QPoint(20, 20);
    Form1->SetLeft(place.x());
    Form1->SetTop(place.y());
    QTRY_COMPARE(Form1->screen(), other);
    QTRY_COMPARE(QSize(Form1->Width(), Form1->Height()), before.size());
    QCOMPARE(Scale(), scale);
    QCOMPARE(Form1->Label1->Font.Size(), 48);
    // The layout at that scale.
    const QSize client = DeviceClient(Form1);
    const QSize want = Form1->size() * scale;
    QVERIFY(std::abs(client.width() - want.width()) <= 1);
    QVERIFY(std::abs(client.height() - want.height()) <= 1);
    QVERIFY(Near(DeviceRect(Form1->Panel2),
                 Scaled(QRect(0, Form1->height() - 33, Form1->width(), 33), scale)));
}

int main(int argc, char** argv) {
    // The platform is the runner's: offscreen, X11 with a window manager, or Windows.
    QDir::setCurrent(fixture::WorkDir().path());
    QDir().mkpath(fixture::WorkDir().filePath(u"config"_qs));
    qputenv("XDG_CONFIG_HOME", fixture::WorkDir().filePath(u"config"_qs).toLocal8Bit());
    TApplication app(argc, argv);
    TestScale t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_scale.moc"
