// The edit button: the owner list editor as a separate process, the wait for its end as a
// nested loop that keeps both windows usable, and the reload of the owner box afterwards.
// The editor is a stand-in shell script on PATH that the test releases through files.

#include "AppFixture.h"
#include "OwnerList.h"
#include "TRegistry.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kFirst("\x8E\x52\x93\x63 \x91\xBE\x98\x59");
const QByteArray kList = kFirst + "\r\nB\r\n";
const QByteArray kAppendTwo = "printf 'C\\r\\n\\202\\240\\r\\n' >> plaqo.lst";

// Holds the stand-in editor and the files through which the test drives it.
QTemporaryDir& ControlDir() {
    static QTemporaryDir dir;
    return dir;
}
QString Control(const QString& name) { return ControlDir().filePath(name); }
QString StandIn() { return Control(u"bin/plaqo-editor"_qs); }

// Logs its start, waits until the test releases it, runs the commands of its release in
// its current directory, logs its end.
const char kStandIn[] = R"(#!/bin/sh
PATH=/usr/bin:/bin
echo $$ >> "$EDITWAIT_DIR/started"
while [ ! -e "$EDITWAIT_DIR/go.$$" ]; do sleep 0.01; done
. "$EDITWAIT_DIR/go.$$"
echo $$ >> "$EDITWAIT_DIR/ended"
)";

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
    WriteFile(Control(u"go.tmp"_qs), action + "\n");
    QFile::rename(Control(u"go.tmp"_qs), go);
}
void ReleaseAll() {
    for (int i = 0; i < Started().size(); ++i) Release(i);
}

// Gone from the process table: the program has taken its end.
bool Reaped(int i) { return !QFileInfo::exists(u"/proc/"_qs + Pid(i)); }

// The only place the program can find an editor: an installed plaqo-editor must never be
// the one started.
void SetPath(const QString& dir) { qputenv("PATH", QFile::encodeName(dir)); }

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
    QVERIFY(!QFileInfo::exists(
        QDir(QCoreApplication::applicationDirPath()).filePath(u"plaqo-editor"_qs)));
    QVERIFY(QDir().mkpath(Control(u"bin"_qs)));
    WriteFile(StandIn(), kStandIn, QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    qputenv("EDITWAIT_DIR", QFile::encodeName(ControlDir().path()));
    fixture::WriteList(kList);
    fixture::CreateForms();
    Application->ShowMainForm(SW_SHOWNORMAL);
    QVERIFY(Form1->isVisible());
}

void TestEditWait::init() {
    SetPath(Control(u"bin"_qs));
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
        << QByteArray() << QByteArray("printf 'Z\\r\\nA' > plaqo.lst")
        << QList<QByteArray>{"Z", "A"};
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
    // A descriptor without close-on-exec, as a library might leave one open.
    const int stray =
        ::open(QFile::encodeName(fixture::WorkDir().filePath(u"plaqo.lst"_qs)), O_RDONLY);
    QVERIFY(stray > 2);
    QStringList above, args;
    QString cwd;
    Steps steps;
    steps.Then(
        [] { return HasStarted(0); },
        [&] {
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
                args =
                    QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0), Qt::SkipEmptyParts);
            Release(0);
        });
    steps.Start();
    Form2->Button4->click();
    ::close(stray);
    QVERIFY(steps.AllActed());
    // The shell holds its own script; nothing of the program's reaches the editor.
    QCOMPARE(above, QStringList{QFileInfo(StandIn()).canonicalFilePath()});
    QCOMPARE(cwd, QFileInfo(fixture::WorkDir().path()).canonicalFilePath());
    QCOMPARE(args.mid(1), (QStringList{StandIn(), u"plaqo.lst"_qs}));
}

void TestEditWait::fileRemovedMeanwhile() {
    BoxWatch boxes;
    Steps steps;
    steps.Then([] { return HasStarted(0); }, [] { Release(0, "rm plaqo.lst"); });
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
    QTest::addColumn<QByteArray>("content"); // of the only plaqo-editor on PATH
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("directory");
    QTest::newRow("not on PATH") << QByteArray() << false << false;
    QTest::newRow("not a program") << QByteArray("no program here\n") << true << false;
    QTest::newRow("not executable") << QByteArray(kStandIn) << false << false;
    QTest::newRow("a directory of that name") << QByteArray() << false << true;
}

void TestEditWait::editorCannotStart() {
    QFETCH(QByteArray, content);
    QFETCH(bool, executable);
    QFETCH(bool, directory);
    QTemporaryDir dir;
    const QString editor = dir.filePath(u"plaqo-editor"_qs);
    if (directory)
        QVERIFY(QDir().mkpath(editor));
    else if (!content.isEmpty())
        WriteFile(editor, content, executable ? QFile::ExeOwner : QFile::Permissions());
    SetPath(dir.path());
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
        .Then([] { return HasStarted(1); }, [] { Release(0, "printf 'first\\r\\n' > plaqo.lst"); })
        .Then([] { return Reaped(0); },
              [&] {
                  events << u"first ended"_qs;
                  countAfterFirstEnded = Form2->ComboBox1->Count();
                  Release(1, "printf 'second\\r\\n' >> plaqo.lst");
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
                   Release(0, "printf 'C\\r\\n' >> plaqo.lst");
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
    const QString store = fixture::WorkDir().filePath(u"config/plaqo/registry.db"_qs);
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
                  QFile::remove(store);
                  Form1->Close();
                  savedAtOnce = QFile::exists(store);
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
            Release(0, "printf 'C\\r\\n' >> plaqo.lst");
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
