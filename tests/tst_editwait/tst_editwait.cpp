// The edit button: the owner list editor as a separate process, the wait for its end as a
// nested loop that keeps both windows usable, and the reload of the owner box afterwards.
// The editor is a stand-in that the test releases through files: a shell script on PATH,
// on Windows a small program in the current directory as notepad.exe (notepad_standin.cpp).

#include "AppFixture.h"
#include "OwnerList.h"
#include "TRegistry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kFirst("\x8E\x52\x93\x63 \x91\xBE\x98\x59");
const QByteArray kList = kFirst + "\r\nB\r\n";
// What a released editor does to the list before it ends: the first byte says what ('+'
// appends the rest, '=' replaces the list with it, '-' removes the list); an empty release
// leaves the list alone.
const QByteArray kAppendTwo("+C\r\n\x82\xA0\r\n");

// Holds the stand-in editor and the files through which the test drives it.
QTemporaryDir& ControlDir() {
    static QTemporaryDir dir;
    return dir;
}
QString Control(const QString& name) { return ControlDir().filePath(name); }
#ifdef _WIN32
// Built beside the test; found as notepad.exe in the current directory.
QString StandInBuilt() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"editwait-notepad.exe"_qs);
}
QString StandIn() { return fixture::WorkDir().filePath(u"notepad.exe"_qs); }
#else
QString StandIn() { return Control(u"bin/plaqo-editor"_qs); }

// Logs its start, waits until the test releases it, changes the list it was given as its
// release says, logs its end.
const char kStandIn[] = R"(#!/bin/sh
PATH=/usr/bin:/bin
echo $$ >> "$EDITWAIT_DIR/started"
go="$EDITWAIT_DIR/go.$$"
while [ ! -e "$go" ]; do sleep 0.01; done
case $(head -c 1 "$go") in
+) tail -c +2 "$go" >> "$1" ;;
=) tail -c +2 "$go" > "$1" ;;
-) rm "$1" ;;
esac
echo $$ >> "$EDITWAIT_DIR/ended"
)";
#endif

void WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions extra = {}) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (extra) f.setPermissions(f.permissions() | extra);
}

QStringList Log(const QString& name) {
    QFile f(Control(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}
QStringList Started() { return Log(u"started"_qs); }
QStringList Ended() { return Log(u"ended"_qs); }
bool HasStarted(int i) { return Started().size() > i; }
QString Pid(int i) { return Started().value(i); }

// Lets editor i run `action` and end.
void Release(int i, const QByteArray& action = {}) {
    const QString go = Control(u"go."_qs + Pid(i));
    if (QFileInfo::exists(go)) return;
    WriteFile(Control(u"go.tmp"_qs), action);
    QFile::rename(Control(u"go.tmp"_qs), go);
}
void ReleaseAll() {
    for (int i = 0; i < Started().size(); ++i) Release(i);
}

#ifdef _WIN32
// Its process has ended: the program's handle of it is signalled.
bool Reaped(int i) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, Pid(i).toULong());
    if (!h) return true;
    const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

// Whatever the last test left as notepad.exe, the stand-in takes its place.
void PutStandIn() {
    QDir(StandIn()).removeRecursively();
    QFile::remove(StandIn());
    QVERIFY(QFile::copy(StandInBuilt(), StandIn()));
}
#else
// Gone from the process table: the program has taken its end.
bool Reaped(int i) { return !QFileInfo::exists(u"/proc/"_qs + Pid(i)); }

// The only place the program can find an editor: an installed plaqo-editor must never be
// the one started.
void SetPath(const QString& dir) { qputenv("PATH", QFile::encodeName(dir)); }

void PutStandIn() { SetPath(Control(u"bin"_qs)); }
#endif

QList<QByteArray> ListItems() {
    QList<QByteArray> items;
    for (int i = 0; i < Form2->ComboBox1->Count(); ++i)
        items << QByteArray::fromStdString(Form2->ComboBox1->Item(i));
    return items;
}

AnsiString StoredName() {
    TRegistry reg;
    if (!reg.OpenKey("\\Software\\Quillmoor\\Plaqo", false)) return {};
    AnsiString name = reg.ReadString("Name");
    reg.CloseKey();
    return name;
}

void RemoveStore() {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmoor\\Plaqo");
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Quillmoor\\Plaqo");
#else
    QFile::remove(fixture::WorkDir().filePath(u"config/plaqo/registry.db"_qs));
#endif
}

// Drives a test from the event loop while a handler waits: each step waits until its
// condition holds, then acts in a call of its own, so that an act may itself wait. Past a
// generous deadline it releases every editor, so that a fault ends the test, not hangs it.
class Steps : public QObject {
public:
    Steps& Then(std::function<bool()> ready, std::function<void()> act) {
        steps_.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    Steps& Then(std::function<void()> act) {
        return Then([] { return true; }, std::move(act));
    }
    void Start() {
        connect(&timer_, &QTimer::timeout, this, &Steps::Tick);
        timer_.start(5);
        clock_.start();
    }
    bool AllActed() const { return next_ == steps_.size() && !timedOut_; }

private:
    void Tick() {
        if (next_ == steps_.size()) return timer_.stop();
        if (clock_.hasExpired(30000)) {
            timedOut_ = true;
            timer_.stop();
            return ReleaseAll();
        }
        if (!steps_[next_].first()) return;
        QMetaObject::invokeMethod(this, steps_[next_++].second, Qt::QueuedConnection);
    }

    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps_;
    size_t next_ = 0;
    bool timedOut_ = false;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Confirms every box that comes up while it lives, keeping caption and text.
class BoxWatch {
public:
    QList<std::pair<AnsiString, AnsiString>> seen;

private:
    driver::BoxWatch watch_{[this](QMessageBox* box) {
        seen << std::pair{fixture::BoxCaption(box), fixture::BoxText(box)};
    }};
};

} // namespace

class TestEditWait : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reloadAfterEditorEnds_data();
    void reloadAfterEditorEnds();
    void editorGetsDirectoryAndNoHandles();
    void fileRemovedMeanwhile();
    void editorCannotStart_data();
    void editorCannotStart();
    void nestedWaitsEndInReverseOrder();
    void confirmDuringWait();
    // Last: it runs the main loop to its end.
    void closeDuringWaitEndsAfterReload();
};

void TestEditWait::initTestCase() {
    QVERIFY(ControlDir().isValid());
    // The editor is looked for beside the program first; here only the stand-in may answer.
#ifdef _WIN32
    QVERIFY(!QFileInfo::exists(
        QDir(QCoreApplication::applicationDirPath()).filePath(u"notepad.exe"_qs)));
    QVERIFY(QFileInfo::exists(StandInBuilt()));
#else
    QVERIFY(!QFileInfo::exists(
        QDir(QCoreApplication::applicationDirPath()).filePath(u"plaqo-editor"_qs)));
    QVERIFY(QDir().mkpath(Control(u"bin"_qs)));
    WriteFile(StandIn(), kStandIn, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
#endif
    qputenv("EDITWAIT_DIR", QFile::encodeName(ControlDir().path()));
    fixture::WriteList(kList);
    fixture::CreateForms();
    Application->ShowMainForm(SW_SHOWNORMAL);
    QVERIFY(Form1->isVisible());
}

void TestEditWait::init() {
    PutStandIn();
    for (const QString& f : QDir(ControlDir().path()).entryList(QDir::Files))
        QFile::remove(Control(f));
    fixture::WriteList(kList);
    Form2->ComboBox1->Clear();
    ReadOwnerList();
    Form2->ComboBox1->SetText(kFirst.toStdString());
    Form1->Label1->SetCaption(kFirst.toStdString());
    Form1->Label1Click(nullptr);
    QVERIFY(Form2->isVisible());
}

void TestEditWait::cleanup() {
    // Leaves no stand-in behind, also after a failure.
    ReleaseAll();
    QTRY_COMPARE(Ended().size(), Started().size());
}

void TestEditWait::reloadAfterEditorEnds_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::newRow("closed without change")
        << QByteArray() << QByteArray() << QList<QByteArray>{kFirst, "B"};
    QTest::newRow("names added") << QByteArray() << kAppendTwo
                                 << QList<QByteArray>{kFirst, "B", "C", "\x82\xA0"};
    QTest::newRow("names added, typed text kept")
        << QByteArray("typed name") << kAppendTwo
        << QList<QByteArray>{kFirst, "B", "C", "\x82\xA0"};
    QTest::newRow("list rewritten, first name not applied")
        << QByteArray() << QByteArray("=Z\r\nA") << QList<QByteArray>{"Z", "A"};
}

void TestEditWait::reloadAfterEditorEnds() {
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, action);
    QFETCH(QList<QByteArray>, names);
    if (!typed.isEmpty()) {
        Form2->ComboBox1->lineEdit()->clear();
        QTest::keyClicks(Form2->ComboBox1->lineEdit(), QString::fromLatin1(typed));
        QCOMPARE(Form2->ComboBox1->Text(), typed.toStdString());
    }
    const AnsiString text = Form2->ComboBox1->Text();
    int countWhileWaiting = -1;
    Steps steps;
    steps.Then([] { return HasStarted(0); },
               [&] {
                   countWhileWaiting = Form2->ComboBox1->Count();
                   Release(0, action);
               });
    steps.Start();
    Form2->Button4->click();
    // The handler returned only after the editor had been released and had ended.
    QVERIFY(steps.AllActed());
    QCOMPARE(Started().size(), 1);
    QCOMPARE(Ended(), Started());
    QCOMPARE(countWhileWaiting, 2);
    QCOMPARE(ListItems(), names);
    QCOMPARE(Form2->ComboBox1->Text(), text);
    QCOMPARE(Form1->Label1->Caption(), kFirst.toStdString());
}

void TestEditWait::editorGetsDirectoryAndNoHandles() {
    const QString list = fixture::WorkDir().filePath(u"plaqo.lst"_qs);
    QStringList above, args;
    QString cwd;
#ifdef _WIN32
    // An inheritable handle, as a library might leave one open; the stand-in says what the
    // handle of that value is in its process.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE stray =
        CreateFileA(QFile::encodeName(QDir::toNativeSeparators(list)).constData(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    QVERIFY(stray != INVALID_HANDLE_VALUE);
    qputenv("EDITWAIT_HANDLE", QByteArray::number(reinterpret_cast<quintptr>(stray)));
    const auto look = [&] {
        QFile seen(Control(u"seen."_qs + Pid(0)));
        if (!seen.open(QIODevice::ReadOnly)) return;
        const QStringList lines = QString::fromLocal8Bit(seen.readAll()).split(u'\n');
        args = lines.value(0).split(u' ', Qt::SkipEmptyParts);
        cwd = lines.value(1);
        if (lines.value(2) != u"-"_qs) above << lines.value(2);
    };
#else
    // A descriptor without close-on-exec, as a library might leave one open.
    const int stray = ::open(QFile::encodeName(list), O_RDONLY);
    QVERIFY(stray > 2);
    const auto look = [&] {
        const QString proc = u"/proc/"_qs + Pid(0);
        for (const QString& fd : QDir(proc + u"/fd"_qs)
                                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                QDir::NoDotAndDotDot)) {
            if (fd.toInt() <= 2) continue;
            char target[4096];
            const QByteArray path = QFile::encodeName(proc + u"/fd/"_qs + fd);
            const ssize_t n = ::readlink(path.constData(), target, sizeof target);
            above << QString::fromLocal8Bit(target, n < 0 ? 0 : n);
        }
        cwd = QFileInfo(proc + u"/cwd"_qs).symLinkTarget();
        QFile cmdline(proc + u"/cmdline"_qs);
        if (cmdline.open(QIODevice::ReadOnly))
            args = QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    };
#endif
    Steps steps;
    steps.Then([] { return HasStarted(0); },
               [&] {
                   look();
                   Release(0);
               });
    steps.Start();
    Form2->Button4->click();
#ifdef _WIN32
    CloseHandle(stray);
    qunsetenv("EDITWAIT_HANDLE");
    QVERIFY(steps.AllActed());
    // The handle of that value, if there is one in the editor, is none of the program's.
    for (const QString& path : above) QVERIFY2(!path.endsWith(u"\\plaqo.lst"_qs), qPrintable(path));
    QCOMPARE(args, (QStringList{u"notepad.exe"_qs, u"plaqo.lst"_qs}));
#else
    ::close(stray);
    QVERIFY(steps.AllActed());
    // The shell holds its own script; nothing of the program's reaches the editor.
    QCOMPARE(above, QStringList{QFileInfo(StandIn()).canonicalFilePath()});
    QCOMPARE(args.mid(1), (QStringList{StandIn(), u"plaqo.lst"_qs}));
#endif
    QCOMPARE(QFileInfo(cwd).canonicalFilePath(),
             QFileInfo(fixture::WorkDir().path()).canonicalFilePath());
}

void TestEditWait::fileRemovedMeanwhile() {
    BoxWatch boxes;
    Steps steps;
    steps.Then([] { return HasStarted(0); }, [] { Release(0, "-"); });
    steps.Start();
    Form2->Button4->click();
    QVERIFY(steps.AllActed());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen[0].first, "名乗板 Ver1.0"_sj);
    QCOMPARE(boxes.seen[0].second, "ﾌｧｲﾙが見つかりません."_sj);
    QCOMPARE(Form2->ComboBox1->Count(), 0);
    QCOMPARE(Form2->ComboBox1->Text(), kFirst.toStdString());
    QCOMPARE(Form1->Label1->Caption(), kFirst.toStdString());
}

void TestEditWait::editorCannotStart_data() {
    // Of the only plaqo-editor on PATH; on Windows, of the notepad.exe in the current
    // directory, which is found before the system's.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("directory");
#ifndef _WIN32
    QTest::newRow("not on PATH") << QByteArray() << false << false;
    QTest::newRow("not executable") << QByteArray(kStandIn) << false << false;
#endif
    QTest::newRow("not a program") << QByteArray("no program here\n") << true << false;
    QTest::newRow("a directory of that name") << QByteArray() << false << true;
}

void TestEditWait::editorCannotStart() {
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, directory);
#ifdef _WIN32
    const QString editor = StandIn();
    QVERIFY(QFile::remove(editor));
#else
    QTemporaryDir dir;
    const QString editor = dir.filePath(u"plaqo-editor"_qs);
    SetPath(dir.path());
#endif
    if (directory)
        QVERIFY(QDir().mkpath(editor));
    else if (!content.isEmpty())
        WriteFile(editor, content, executable ? QFile::ExeOwner : QFile::Permissions());
    fixture::WriteList("Q\r\n");
    BoxWatch boxes;
    Form2->Button4->click();
    // Reloaded at once and without a word.
    QVERIFY(Started().isEmpty());
    QVERIFY(boxes.seen.isEmpty());
    QCOMPARE(ListItems(), QList<QByteArray>{"Q"});
    QCOMPARE(Form2->ComboBox1->Text(), kFirst.toStdString());
    QCOMPARE(Form1->Label1->Caption(), kFirst.toStdString());
}

void TestEditWait::nestedWaitsEndInReverseOrder() {
    QStringList events;
    QList<QByteArray> afterInner;
    int countAfterFirstEnded = -1;
    Steps steps;
    steps
        .Then([] { return HasStarted(0); },
              [&] {
                  Form2->Button4->click(); // the second wait, nested inside the first
                  events << u"inner returned"_qs;
                  afterInner = ListItems();
                  // What the outer reload must read.
                  fixture::WriteList("outer\r\n");
              })
        .Then([] { return HasStarted(1); }, [] { Release(0, "=first\r\n"); })
        .Then([] { return Reaped(0); },
              [&] {
                  events << u"first ended"_qs;
                  countAfterFirstEnded = Form2->ComboBox1->Count();
                  Release(1, "+second\r\n");
              });
    steps.Start();
    Form2->Button4->click();
    events << u"outer returned"_qs;
    QVERIFY(steps.AllActed());
    QCOMPARE(events, (QStringList{u"first ended"_qs, u"inner returned"_qs, u"outer returned"_qs}));
    QCOMPARE(countAfterFirstEnded, 2);
    QCOMPARE(afterInner, (QList<QByteArray>{"first", "second"}));
    QCOMPARE(ListItems(), QList<QByteArray>{"outer"});
}

void TestEditWait::confirmDuringWait() {
    bool appliedAtOnce = false, hiddenAtOnce = false;
    Steps steps;
    steps.Then([] { return HasStarted(0); },
               [&] {
                   Form2->ComboBox1->SetText("B");
                   Form2->Button1->click();
                   appliedAtOnce = Form1->Label1->Caption() == "B";
                   hiddenAtOnce = !Form2->isVisible();
                   Release(0, "+C\r\n");
               });
    steps.Start();
    Form2->Button4->click();
    QVERIFY(steps.AllActed());
    QVERIFY(appliedAtOnce);
    QVERIFY(hiddenAtOnce);
    QVERIFY(!Form2->isVisible());
    QCOMPARE(ListItems(), (QList<QByteArray>{kFirst, "B", "C"}));
    QCOMPARE(Form2->ComboBox1->Text(), AnsiString("B"));
    QCOMPARE(Form1->Label1->Caption(), AnsiString("B"));
    // The next showing offers the reloaded list.
    Form1->Label1Click(nullptr);
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form2->ComboBox1->Count(), 3);
}

void TestEditWait::closeDuringWaitEndsAfterReload() {
    bool handlerReturned = false, savedAtOnce = false, usableAfterQuitTaken = false;
    bool waitingAtRelease = false;
    AnsiString savedAgain;
    QList<QByteArray> itemsAtReturn;
    Steps steps;
    steps
        .Then([&] {
            Form2->Button4->click();
            handlerReturned = true;
            itemsAtReturn = ListItems();
        })
        .Then([] { return HasStarted(0); },
              [&] {
                  RemoveStore();
                  Form1->Close();
                  savedAtOnce = fixture::StoreSaved();
              })
        // The wait has taken the quit request.
        .Then([] { return Application->Terminated(); },
              [&] {
                  usableAfterQuitTaken = Form1->isVisible() && Form1->isEnabled() &&
                                         Form2->isVisible() && Form2->isEnabled();
                  Form1->Label1->SetCaption("second");
                  Form1->Close();
                  savedAgain = StoredName();
              })
        .Then([&] {
            waitingAtRelease = !handlerReturned && Form1->isVisible();
            Release(0, "+C\r\n");
        });
    steps.Start();
    // Should the loop never end, the test ends it and fails rather than hanging.
    bool forcedToEnd = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        forcedToEnd = true;
        QCoreApplication::exit(1);
    });
    guard.start(40000);
    Application->Run();
    QVERIFY(!forcedToEnd);
    QVERIFY(steps.AllActed());
    QVERIFY(savedAtOnce);
    QVERIFY(usableAfterQuitTaken);
    QCOMPARE(savedAgain, AnsiString("second"));
    QVERIFY(waitingAtRelease);
    // The loop ended only after the editor, the reload and the handler's return.
    QVERIFY(handlerReturned);
    QCOMPARE(Ended(), Started());
    QCOMPARE(itemsAtReturn, (QList<QByteArray>{kFirst, "B", "C"}));
    QVERIFY(!Form1->isVisible());
}

int main(int argc, char** argv) {
    fixture::PrepareEnvironment();
    TApplication app(argc, argv);
    TestEditWait t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_editwait.moc"
