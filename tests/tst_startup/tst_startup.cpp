// The start-up show requests. Each start runs in a process of its own, since the plate's
// show handler runs once per process.

#include "AppFixture.h"
#include "AppWindow.h"

#include <QApplication>
#include <QProcess>
#include <cstdio>

namespace {

// The application's taskbar entry window: the one top-level window of its kind.
AppWindow* EntryWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* entry = qobject_cast<AppWindow*>(w)) return entry;
    return nullptr;
}

// The child: one start with the given show request; prints what it saw.
int RunStart(int showCommand) {
    fixture::PrepareEnvironment();
    int argc = 1;
    char name[] = "tst_startup";
    char* argv[] = {name, nullptr};
    TApplication app(argc, argv);
    fixture::WriteList("First\r\nSecond\r\n");
    fixture::CreateForms();
    std::printf("created plate=%d dialog=%d\n", Form1->isVisible(), Form2->isVisible());
    Application->ShowMainForm(showCommand);
    QCoreApplication::processEvents();
    std::printf("shown plate=%d maximized=%d name=%s list=%d appMinimized=%d\n", Form1->isVisible(),
                Form1->isMaximized(), Form1->Label1->Caption().c_str(), Form2->ComboBox1->Count(),
                EntryWindow()->isMinimized());
    if (showCommand == SW_SHOWMINNOACTIVE) {
        // The user restores the application from its taskbar entry.
        EntryWindow()->showNormal();
        QCoreApplication::processEvents();
        std::printf("restored plate=%d maximized=%d name=%s list=%d\n", Form1->isVisible(),
                    Form1->isMaximized(), Form1->Label1->Caption().c_str(),
                    Form2->ComboBox1->Count());
    }
    std::fflush(stdout);
    return 0;
}

// The child where the window system has no stand-in entry (any platform but X11, Windows
// and offscreen): the plate keeps an entry of its own and is minimised as itself.
int RunStartWithOwnEntry(int showCommand) {
    fixture::PrepareEnvironment();
    // The program hands Qt no command-line options: the platform goes by the environment.
    qputenv("QT_QPA_PLATFORM", "minimal");
    int argc = 1;
    char name[] = "tst_startup";
    char* argv[] = {name, nullptr};
    TApplication app(argc, argv);
    fixture::WriteList("First\r\nSecond\r\n");
    fixture::CreateForms();
    Application->ShowMainForm(showCommand);
    QCoreApplication::processEvents();
    std::printf("shown plate=%d minimized=%d name=%s entry=%d\n", Form1->isVisible(),
                Form1->isMinimized(), Form1->Label1->Caption().c_str(), EntryWindow()->isVisible());
    // Minimising the plate leaves the settings dialog as it is.
    Form1->SetWindowState(wsNormal);
    Form2->Show();
    Form1->SetWindowState(wsMinimized);
    QCoreApplication::processEvents();
    std::printf("minimised plate=%d dialog=%d entry=%d\n", Form1->isMinimized(), Form2->isVisible(),
                EntryWindow()->isVisible());
    std::fflush(stdout);
    return 0;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void showRequest_data();
    void showRequest();
    void ownEntry();
};

void TestStartup::showRequest_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("normal")
        << int(SW_SHOWDEFAULT)
        << QStringList{u"created plate=0 dialog=0"_qs,
                       u"shown plate=1 maximized=0 name=First list=2 appMinimized=0"_qs};
    QTest::newRow("maximised")
        << int(SW_SHOWMAXIMIZED)
        << QStringList{u"created plate=0 dialog=0"_qs,
                       u"shown plate=1 maximized=1 name=First list=2 appMinimized=0"_qs};
    // Only the taskbar entry; the list is read when the user first restores it.
    QTest::newRow("minimised")
        << int(SW_SHOWMINNOACTIVE)
        << QStringList{u"created plate=0 dialog=0"_qs,
                       u"shown plate=0 maximized=0 name=Name list=0 appMinimized=1"_qs,
                       u"restored plate=1 maximized=0 name=First list=2"_qs};
}

void TestStartup::showRequest() {
    QFETCH(int, command);
    QFETCH(QStringList, expected);
    QProcess child;
    // Text: the lines end in CR LF on Windows.
    child.start(QCoreApplication::applicationFilePath(), {u"--start"_qs, QString::number(command)},
                QIODevice::ReadOnly | QIODevice::Text);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, expected);
}

void TestStartup::ownEntry() {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {u"--own-entry"_qs, QString::number(SW_SHOWMINNOACTIVE)},
                QIODevice::ReadOnly | QIODevice::Text);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{u"shown plate=1 minimized=1 name=First entry=0"_qs,
                                 u"minimised plate=1 dialog=1 entry=0"_qs}));
}

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--start") return RunStart(std::atoi(argv[2]));
    if (argc == 3 && QByteArray(argv[1]) == "--own-entry")
        return RunStartWithOwnEntry(std::atoi(argv[2]));
    QCoreApplication app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_startup.moc"
