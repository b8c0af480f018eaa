// The owner list read at start and the settings record, through the real name plate.
//
// A start is once per process (one application object, one show handler), so every
// scenario runs in a child process of its own: this same executable, started with
// "--child DIR STEP...". The parent lays out DIR (owner list, store), the child shows the
// plate, answers every box, does the steps and prints what it saw as key=value lines;
// the parent checks them and the database.

#include "AppFixture.h"
#include "Exception.h"
#include "RawStore.h"
#include "SettingsRecord.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <climits>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <iostream>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Output = QMap<QByteArray, QByteArray>;

// The one key under which every value of the record sits in the store; the dumps read it and
// CreateStore writes into it.
const char* const kKeyPath = "Software\\Quillmoor\\Plaqo";
// The user and group the child takes on at the "nobody" step, and that GiveToNobody hands a case
// directory to, so that a run started as root still meets the file modes.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The length is passed explicitly, so NUL bytes and Shift-JIS bytes inside the string are kept as
// they are instead of ending the copy.
QByteArray Bytes(const AnsiString& s) { return QByteArray(s.data(), qsizetype(s.size())); }
QByteArray Num(qint64 v) { return QByteArray::number(v); }

// Four bytes, lowest first, of the value's two's-complement form. For example, 365 (0x16D) gives
// 6d 01 00 00, which is the "4:6d010000" the first-run row expects for Width; -1 gives ff ff ff
// ff.
QByteArray Le32(qint32 v) {
    const auto u = quint32(v);
    const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                       char(u >> 24)};
    return QByteArray(b, 4);
}

// A stored value as the dumps show it: "type:hex of the data".
QByteArray DInt(qint32 v) { return "4:" + Le32(v).toHex(); }
// The terminating NUL is part of the stored data, so "AB" dumps as "1:414200" and an empty string
// as "1:00". s is taken by value, so the append never reaches the caller's array.
QByteArray DStr(QByteArray s) { return "1:" + s.append('\0').toHex(); }

// The config root (XDG_CONFIG_HOME) of a store file laid out as ROOT/plaqo/registry.db.
std::string ConfigRootOf(const QString& file) {
    // Two steps up from the file: ROOT/plaqo/registry.db gives ROOT/plaqo, which gives ROOT, the
    // directory RawStore::InPlace expects.
    return QFileInfo(QFileInfo(file).path()).path().toStdString();
}

// The record's values with their types and data, read through the store-neutral RawStore,
// and SQLite's own integrity check. waitMs: how long a store that another connection
// holds is waited for (0: read as it is).
Output DumpStore(const QString& file, bool recover, int waitMs = 10000) {
    // Keys of the result: "exists", "integrity", "count" and one entry per stored value name
    // holding "type:hex".
    Output r;
    // A missing store yields only exists=0, with no integrity or count; CheckSaves tests integrity
    // only when exists is 1.
    if (!QFileInfo::exists(file)) {
        r["exists"] = "0";
        return r;
    }
    r["exists"] = "1";
    sqlite3* db = nullptr;
    // Only a connection that may write rolls back a save that was cut off. A store in
    // the write-ahead log mode in a read-only directory can only be read as unchanging.
    const QByteArray name = file.toLocal8Bit();
    // The open itself reads nothing from the file. The probe query below is what first touches the
    // schema and so shows whether a read-only connection can read it at all.
    int rc = sqlite3_open_v2(name.constData(), &db,
                             recover ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
    // A read-only connection to a write-ahead-log store may be unable to set up its shared-memory
    // file in a directory it cannot write. In that case the store is reopened as immutable, which
    // SQLite reads without locks or shared memory.
    if (rc == SQLITE_OK && !recover &&
        sqlite3_exec(db, "SELECT 1 FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        rc = sqlite3_open_v2("file:" + name + "?immutable=1", &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    }
    if (rc == SQLITE_OK) {
        // With waitMs 0 SQLite returns "busy" at once instead of retrying, so a store held by
        // another connection is reported as it is found.
        sqlite3_busy_timeout(db, waitMs);
        QByteArray integrity;
        sqlite3_stmt* st = nullptr;
        // Each row of the check is joined with " | "; a sound store yields the single row "ok",
        // which is what CheckSaves and the killed-save test compare with.
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                integrity += (integrity.isEmpty() ? "" : " | ") +
                             QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        } else {
            // A file that is not a database fails already at prepare, so its error text (for
            // example "file is not a database") becomes the integrity entry.
            integrity = sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        r["integrity"] = integrity;
    } else {
        // The open itself failed; its message stands in for the integrity result.
        r["integrity"] = sqlite3_errmsg(db);
    }
    // The SQLite connection is closed before RawStore reads, so that this dump holds no lock of
    // its own that the read below would have to wait on.
    sqlite3_close(db);
    // The values are read through RawStore, independently of the integrity check above.
    const RawStore store(RawStore::InPlace{ConfigRootOf(file)});
    const auto values = store.Values(kKeyPath, waitMs > 0);
    // Each value is keyed by its own name, for example Width holding 420 as an integer dumps as
    // "4:a4010000".
    for (const auto& [name, v] : values)
        r[QByteArray::fromStdString(name)] =
            Num(v.type) + ':' + QByteArray::fromStdString(v.data).toHex();
    // The number of values found under the key, compared with RecordSize() to check that a save
    // wrote every value of the record.
    r["count"] = Num(qint64(values.size()));
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The child: one start of the plate.

namespace child {

// The case directory from the command line; Dump builds the store path from it.
QString g_dir;

// One message box as it came up: its text, its caption, and whether the plate was already visible,
// which tells a failure reported before the show (box1plate=0) from one reported after it.
struct Box {
    AnsiString text, caption;
    bool plateVisible;
};
// Every box of the run, in order; PrintBoxes reports the ones added since a step began by starting
// at the index taken before that step.
std::vector<Box> g_boxes;
// The end signal to send while the next box is up, as a log-out or a shut-down does.
int g_endAtBox = 0;

// Values are percent-encoded so that newlines, '=' and Shift-JIS bytes survive the
// one-line-per-key format; RunChild decodes everything after the first '='. Each line is flushed
// at once, so the parent sees "waiting=1" while the child blocks on stdin, and lines are not lost
// when the child is killed.
void Print(const QByteArray& key, const QByteArray& value) {
    const QByteArray line = key + '=' + value.toPercentEncoding() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}

// Five rounds of delivering posted events and processing events, so that chains of events set off
// by a step (show, resize, timers already due) have run before anything is reported.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Declared ahead because the box watcher dumps the store when it ends the session.
void Dump(const QByteArray& l, int waitMs = 10000);

// Answers every box as the user would, noting what it said and whether the plate was
// already on the screen.
driver::BoxWatch WatchBoxes() {
    // The callback runs for each box while it is up. std::exchange resets g_endAtBox to 0, so only
    // the first box after an "endatbox" step sends the signal.
    return driver::BoxWatch([](QMessageBox* box) {
        g_boxes.push_back({fixture::BoxText(box), fixture::BoxCaption(box), Form1->isVisible()});
        if (const int sig = std::exchange(g_endAtBox, 0)) {
            // The session ends while the box waits for its answer.
            kill(getpid(), sig);
            QDeadlineTimer limit(10000);
            while (!Application->Terminated() && !limit.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            Print("e.ended", Num(Application->Terminated()));
            Dump("e");
        }
    });
}

// The bounds the show handler asked for, before the window system placed the window.
QRect g_asked;

// Wraps the plate's show handler. The Note object is destroyed right after the original handler
// returns, or while an exception leaves it, so g_asked holds the bounds that handler set before
// the window system moved the window. The wrapper must be installed after CreateForms, which sets
// OnShow, and before the first show.
void NoteAskedBounds() {
    const TNotifyEvent initform = Form1->OnShow;
    Form1->OnShow = [initform](TObject* sender) {
        struct Note {
            ~Note() {
                g_asked = QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height());
            }
        } note;
        initform(sender);
    };
}

// Boxes are numbered from 1 within the step. For example, with from 2 and four boxes in all,
// "s.boxes" is 2 and "s.box1" is the third box of the run.
void PrintBoxes(const QByteArray& l, std::size_t from) {
    Print(l + ".boxes", Num(qint64(g_boxes.size() - from)));
    for (std::size_t i = from; i < g_boxes.size(); ++i) {
        const QByteArray k = l + ".box" + Num(qint64(i - from + 1));
        Print(k, Bytes(g_boxes[i].text));
        Print(k + "caption", Bytes(g_boxes[i].caption));
        Print(k + "plate", Num(g_boxes[i].plateVisible));
    }
}

// Prints the plate's state under the label l as "l.key=value" lines, including the record a save
// would write at this moment.
void Report(const QByteArray& l) {
    // A name of megabytes is told by its length.
    auto p = [&](const char* k, const QByteArray& v) {
        // Anything over 64 KiB is printed as its length only, so the 200 MiB name row compares
        // "<209715200 bytes>" instead of the name itself.
        Print(l + '.' + k, v.size() > 65536 ? "<" + Num(v.size()) + " bytes>" : v);
    };
    p("visible", Num(Form1->isVisible()));
    p("maximized", Num(Form1->isMaximized()));
    p("width", Num(Form1->Width()));
    p("height", Num(Form1->Height()));
    p("top", Num(Form1->Top()));
    p("left", Num(Form1->Left()));
    const QRect frame = Form1->frameGeometry();
    p("framew", Num(frame.width()));
    p("frameh", Num(frame.height()));
    p("framey", Num(frame.y()));
    p("framex", Num(frame.x()));
    // 1 when the outer frame starts left of the screen: the Left -300 row expects 1, and the Left
    // -500 row expects 0 with left 0.
    p("offleft", Num(frame.x() < 0));
    p("name", Bytes(Form1->Label1->Caption()));
    p("face", Bytes(Form1->Label1->Font.Name()));
    p("size", Num(Form1->Label1->Font.Size()));
    p("fontheight", Num(Form1->Label1->Font.Height()));
    p("fcolor", Num(Form1->Label1->Color()));
    p("parentcolor", Num(Form1->Label1->ParentColor()));
    p("bcolor", Num(Form1->Panel1->Color()));
    // The label is grabbed only while it can be drawn: a hidden plate or a label hidden by
    // blinking leaves labelpixel out of the report.
    if (Form1->isVisible() && Form1->Label1->Visible()) {
        // What the name area really shows, away from the text at its top left.
        const QImage img = Form1->Label1->grab().toImage();
        // A pixel two in from the bottom-right corner, where the text drawn at the top left does
        // not reach. It is packed red, green, blue from the lowest byte, in the same layout as the
        // colour numbers the rows compare it with, such as clRed.
        const QRgb px = img.pixel(img.width() - 2, img.height() - 2);
        p("labelpixel", Num(qRed(px) | qGreen(px) << 8 | qBlue(px) << 16));
    }
    // The record as a save of this moment would write it, value by value.
    for (const Setting& s : SettingsRecord()) {
        // The value as the setting's getter gives it, printed in the dump's own "type:hex" form,
        // so that CheckSaves can compare it directly with what the store holds after the close.
        const RecordLedger::Value v = s.get();
        p(QByteArray("rec.") + s.name, s.type == RecordType::String
                                           ? DStr(Bytes(std::get<AnsiString>(v)))
                                           : DInt(std::get<std::int32_t>(v)));
    }
    // The blink and memo flags are module-wide variables, not properties of the form, and are read
    // directly.
    p("tenmetu", Num(TenmetuOn));
    p("memo", Num(MemoOn));
    p("memovisible", Num(Form1->Edit1->Visible()));
    p("combotext", Bytes(Form2->ComboBox1->Text()));
    p("items", Num(Form2->ComboBox1->Count()));
    // As the drop-down list shows them.
    for (int i = 0; i < Form2->ComboBox1->count(); ++i) {
        AnsiString shown;
        FromQString(Form2->ComboBox1->itemText(i), shown);
        p(("item" + Num(i)).constData(), Bytes(shown));
    }
}

// The store is always the one under g_dir/config, where XDG_CONFIG_HOME points. It is read without
// the right to write, so a dump never rolls back a cut-off save itself. Keys are prefixed "l.db.".
void Dump(const QByteArray& l, int waitMs) {
    const Output db = DumpStore(g_dir + u"/config/plaqo/registry.db"_qs, false, waitMs);
    for (auto it = db.begin(); it != db.end(); ++it) Print(l + ".db." + it.key(), it.value());
}

// Kills the process in the middle of writing its (n+1)-th transaction into the
// write-ahead log: its frames are cut off before the commit frame is complete.
sqlite3_vfs g_killVfs;
// The default VFS as found before the kill-at-commit VFS was registered; every call except xOpen
// goes through to it.
sqlite3_vfs* g_realVfs = nullptr;
// One method table shared by every write-ahead-log file opened; it is the real table with only
// xWrite replaced.
sqlite3_io_methods g_walMethods;
const sqlite3_io_methods* g_realWalMethods = nullptr;
// Commits still let through before the kill is armed.
int g_commitsLeft = 0;
// Log writes still allowed once the kill is armed; -1 means not armed.
int g_writesLeft = -1;

// Commit hook: the commit at which the counter passes zero arms the kill with one write left. With
// killat=0, the first commit arms it, its first log write goes through and the second one ends the
// process. Returning 0 lets each commit go on.
int CountCommit(void*) {
    if (g_commitsLeft-- == 0) g_writesLeft = 1;
    return 0;
}

// Registered as an auto extension, so every connection opened afterwards in this process, the
// program's own included, gets the commit hook.
int HookCommits(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, CountCommit, nullptr);
    return SQLITE_OK;
}

// stdout is flushed before SIGKILL, which cannot be caught, so that every line printed so far
// reaches the parent.
int WriteOrDie(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    if (g_writesLeft >= 0 && g_writesLeft-- == 0) {
        std::fflush(stdout);
        kill(getpid(), SIGKILL);
    }
    return g_realWalMethods->xWrite(f, data, n, offset);
}

// Only files opened as write-ahead logs get the wrapped write; the database file and the journals
// keep their own methods. A file whose open left no methods is left alone.
int OpenWatched(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    const int rc = g_realVfs->xOpen(g_realVfs, name, f, flags, outFlags);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_WAL) && f->pMethods) {
        g_realWalMethods = f->pMethods;
        g_walMethods = *f->pMethods;
        g_walMethods.xWrite = WriteOrDie;
        f->pMethods = &g_walMethods;
    }
    return rc;
}

// Registers a copy of the default VFS under a new name as the new default, so that connections
// opened without naming a VFS use it. It must run before the application opens the store, which is
// why it is among the steps handled before the application object exists.
void KillAtCommit(int n) {
    g_realVfs = sqlite3_vfs_find(nullptr);
    g_killVfs = *g_realVfs;
    g_killVfs.zName = "kill-at-commit";
    g_killVfs.xOpen = OpenWatched;
    g_commitsLeft = n;
    // sqlite3_auto_extension takes its entry point as a plain void function pointer.
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(HookCommits));
    sqlite3_vfs_register(&g_killVfs, 1);
}

// Adds up every sleep SQLite asks for: how long a busy store was waited for, whatever
// the load of the machine.
sqlite3_vfs g_countVfs;
sqlite3_vfs* g_sleepVfs = nullptr;
// -1 means sleeps are not counted; a close prints "sleptms" only when counting was switched on.
qint64 g_sleptUs = -1;

// Adds the microseconds asked for, not the time that really passed, then sleeps through the VFS
// that was the default before.
int CountSleep(sqlite3_vfs*, int us) {
    g_sleptUs += us;
    return g_sleepVfs->xSleep(g_sleepVfs, us);
}

// Copies whatever VFS is the default at that moment, so if a kill-at-commit VFS was registered
// first, this one wraps it, keeping its xOpen.
void CountSleeps() {
    g_sleepVfs = sqlite3_vfs_find(nullptr);
    g_countVfs = *g_sleepVfs;
    g_countVfs.zName = "count-sleeps";
    g_countVfs.xSleep = CountSleep;
    g_sleptUs = 0;
    sqlite3_vfs_register(&g_countVfs, 1);
}

// A tiny file system of its own for the store where mounting is allowed; else a limit on
// the size of any file the process writes, which fails a write the same way.
bool FillUpDisk(const QByteArray& dir) {
    // The mount happens in a namespace of the process's own, made private first so that it does
    // not spread to the rest of the system. The 256 KiB tmpfs is mounted over the config
    // directory, where the store will be created. This needs privileges, so it can fail.
    if (unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        mount("tmpfs", dir.constData(), "tmpfs", 0, "size=256k,mode=0700") == 0) {
        Print("fulldisk", "a 256 KiB tmpfs");
        return true;
    }
    // Ignoring SIGXFSZ makes a write beyond the limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are 64 KiB, and the limit covers every file this process
    // writes, not only the store.
    rlimit lim{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    Print("fulldisk", "no mount allowed: a 64 KiB file size limit");
    return true;
}

// argv[2] is the case directory and argv[3] onwards are the steps. The steps are read twice: first
// for set-up before the application object exists, then in order as actions.
int Main(int argc, char** argv) {
    g_dir = QString::fromLocal8Bit(argv[2]);
    QStringList steps;
    for (int i = 3; i < argc; ++i) steps << QString::fromLocal8Bit(argv[i]);
    const QByteArray config = (g_dir + u"/config"_qs).toLocal8Bit();
    // Relative paths, such as the owner list's, are resolved inside the case directory from here
    // on.
    if (chdir(argv[2]) != 0) return 2;
    // The store lands at DIR/config/plaqo/registry.db, where Dump and the parent look for it.
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("HOME", argv[2]);
    // No display is needed; windows are drawn off screen, which grab() in Report still reads.
    qputenv("QT_QPA_PLATFORM", "offscreen");

    // Set-up that must come before the application object.
    for (const QString& s : steps) {
        // Only a process started as root can change user; for anyone else the step does nothing,
        // since an ordinary user already meets the file modes.
        if (s == u"nobody"_qs && geteuid() == 0) {
            // Root reads and writes whatever the file modes say: only an ordinary user
            // meets a read-only store or an unreadable list.
            if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) {
                Print("skip", "cannot become an unprivileged user, so file modes bind nothing");
                return 0;
            }
        } else if (s == u"fulldisk"_qs) {
            // If neither the private tmpfs nor the file size limit can be had, the case is skipped
            // instead of run without a full disk.
            if (!FillUpDisk(config)) {
                Print("skip", "no way to run out of space here");
                return 0;
            }
        } else if (s.startsWith(u"killat="_qs)) {
            // The number after "killat=" is how many commits to let through before the kill.
            KillAtCommit(s.mid(7).toInt());
        } else if (s == u"countsleep"_qs) {
            CountSleeps();
        } else if (s.startsWith(u"endatbox="_qs)) {
            // The number after "endatbox=" is the signal to send while the next box is up.
            g_endAtBox = s.mid(9).toInt();
        }
    }

    // Qt is shown only the program's name, not the "--child" arguments.
    int qargc = 1;
    TApplication app(qargc, argv);
    // The watch is kept alive for the whole run, so every box is seen and answered.
    const driver::BoxWatch boxes = WatchBoxes();
    fixture::CreateForms();
    NoteAskedBounds();

    for (const QString& s : steps) {
        // A step is a verb, optionally followed by ':' or '=' and an argument. For example,
        // "show:s" gives verb show with label "s", and "drag=130,90,480,190" gives nums 130, 90,
        // 480 and 190.
        const qsizetype cut = s.indexOf(QRegularExpression(u"[:=]"_qs));
        const QString verb = cut < 0 ? s : s.left(cut);
        const QByteArray arg = cut < 0 ? QByteArray() : s.mid(cut + 1).toLocal8Bit();
        const QList<QByteArray> nums = arg.split(',');
        // A missing or non-numeric field gives 0.
        auto n = [&](int i) { return nums.value(i).toInt(); };
        // The argument is percent-decoded as bytes, so a Shift-JIS name passes through the command
        // line as plain ASCII.
        const AnsiString bytes = QByteArray::fromPercentEncoding(arg).toStdString();
        if (verb == u"show"_qs || verb == u"showmax"_qs) {
            // Only boxes raised by this show are reported under its label.
            const std::size_t from = g_boxes.size();
            Application->ShowMainForm(verb == u"show"_qs ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
            Settle();
            // The asked bounds are the ones the show handler set, before the window system placed
            // the window; the off-screen rows compare them with where the window really ended up.
            PrintBoxes(arg, from);
            Print(arg + ".asked.width", Num(g_asked.width()));
            Print(arg + ".asked.height", Num(g_asked.height()));
            Print(arg + ".asked.top", Num(g_asked.top()));
            Print(arg + ".asked.left", Num(g_asked.left()));
            Report(arg);
        } else if (verb == u"report"_qs) {
            Report(arg);
        } else if (verb == u"close"_qs) {
            // The state before the close: its "rec." entries are what the save is expected to
            // write, and ".was" is the store beforehand, which CheckSaves compares with.
            Report(arg);
            // Not waited for: a store held by another program is seen as it is.
            Dump(arg + ".was", 0);
            const std::size_t from = g_boxes.size();
            Form1->Close();
            Settle();
            PrintBoxes(arg, from);
            // 1 when the close ended the application; a failed save leaves it running with the
            // plate open, which ".open" shows.
            Print(arg + ".closed", Num(Application->Terminated()));
            if (g_sleptUs >= 0) Print(arg + ".sleptms", Num(g_sleptUs / 1000));
            Print(arg + ".open", Num(Form1->isVisible()));
            Dump(arg);
        } else if (verb == u"blink"_qs) {
            // Waits for the blink timer's next change of the name, if any comes.
            const bool was = Form1->Label1->Visible();
            // A blink that never comes reports 0 after 5 s instead of hanging.
            QDeadlineTimer limit(5000);
            while (Form1->Label1->Visible() == was && !limit.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            Print(arg + ".blinked", Num(Form1->Label1->Visible() != was));
        } else if (verb == u"wait"_qs) {
            // The parent does its part, then answers with a line.
            Print("waiting", "1");
            std::string line;
            std::getline(std::cin, line);
        } else if (verb == u"drag"_qs) {
            // The user moves and resizes the window: the window system sets the client
            // rectangle and reports it.
            Form1->setGeometry(n(0), n(1), n(2), n(3));
            Settle();
        } else if (verb == u"name"_qs) {
            Form1->Label1->SetCaption(bytes);
        } else if (verb == u"bigname"_qs) {
            // A name of n(0) bytes, each 'N'.
            Form1->Label1->SetCaption(AnsiString(std::size_t(n(0)), 'N'));
        } else if (verb == u"face"_qs) {
            Form1->Label1->Font.SetName(bytes);
        } else if (verb == u"size"_qs) {
            Form1->Label1->Font.SetSize(n(0));
        } else if (verb == u"fcolor"_qs) {
            // The colour is the number as given, unchanged.
            Form1->Label1->SetColor(n(0));
        } else if (verb == u"bcolor"_qs) {
            Form1->Panel1->SetColor(n(0));
        } else if (verb == u"tenmetu"_qs) {
            TenmetuOn = n(0) != 0;
        } else if (verb == u"memo"_qs) {
            // The memo edit's visibility follows the flag directly, as the plate itself would set
            // it.
            MemoOn = n(0) != 0;
            Form1->Edit1->SetVisible(MemoOn);
        }
    }
    return 0;
}

} // namespace child

// ---------------------------------------------------------------------------------------
// The parent.

namespace {

// One stored value as the parent writes or expects it: its name, the registry type number (4 an
// integer, 1 a string, others for malformed cases) and its raw data bytes.
struct Value {
    QByteArray name;
    int type = 0;
    QByteArray data;
};
using Record = QList<Value>;
using Expect = QMap<QByteArray, QByteArray>;

// An integer as the program stores one: type 4, four bytes lowest first.
Value Int(const char* name, qint32 v) { return {name, 4, Le32(v)}; }
// A string as the program stores one: type 1, with its terminating NUL.
Value Str(const char* name, QByteArray s) { return {name, 1, s.append('\0')}; }
// Any type with any data, used to plant values the plate must refuse.
Value Raw(const char* name, int type, const QByteArray& data) { return {name, type, data}; }

// A record the plate shows differently from the layout in every value.
Record StoredRecord() {
    // The values the "restored" expectations of startup_data rely on, for example Width 420 where
    // the layout has 365.
    return {Int("Width", 420),
            Int("Height", 160),
            Int("Top", 70),
            Int("Left", 90),
            Str("Name", Bytes("佐藤"_sj)),
            Str("Font", Bytes("ＭＳ ゴシック"_sj)),
            Int("FColor", clBtnFace),
            Int("FSize", 20),
            Int("BColor", clBtnFace),
            Int("Tenmetu", 0),
            Int("Memo", 1)};
}

// Replaces the first value of the same name where it stands, keeping the record's order, or
// appends the value when there is none.
Record With(Record r, const Value& v) {
    for (Value& old : r)
        if (old.name == v.name) {
            old = v;
            return r;
        }
    r.append(v);
    return r;
}

// Drops every value of that name.
Record Without(Record r, const char* name) {
    r.removeIf([&](const Value& v) { return v.name == name; });
    return r;
}

// The same "type:hex" form as DumpStore's entries, so a Value compares directly with a dumped
// entry.
QByteArray Dumped(const Value& v) { return Num(v.type) + ':' + v.data.toHex(); }

// The box text expected when a value is missing or cannot be read, with the value's name in
// quotes.
QByteArray ReadFailure(const char* v) {
    return Bytes(AnsiString("'") + v + "' の取得に失敗しました."_sj);
}
// The box text the rows expect when a value has the wrong type.
QByteArray TypeFailure(const char* v) {
    return Bytes(AnsiString("'") + v + "' のﾃﾞｰﾀ型が不正です."_sj);
}
// The box text expected when a save fails; CheckSaves requires every failed close to show it for a
// value of the record.
QByteArray WriteFailure(const char* v) {
    return Bytes(AnsiString("'") + v + "' の設定に失敗しました."_sj);
}

// The first line of the owner list, which the plate shows as its name when nothing is restored
// over it.
const QByteArray kFirstName = Bytes("山田 太郎"_sj);
// Two lines, each ended by CR LF, so the drop-down holds two items.
const QByteArray kList = kFirstName + "\r\nB\r\n";

// The plate as its layout has it, seen at the report labelled l.
Expect Layout(const QByteArray& l) {
    // The plate as its layout has it, for rows where no restore happens or a restore is cut short.
    return {{l + ".width", "365"},
            {l + ".height", "132"},
            {l + ".face", Bytes("ＭＳ Ｐゴシック"_sj)},
            {l + ".size", "48"},
            {l + ".fontheight", "-64"},
            {l + ".fcolor", Num(clBtnFace)},
            {l + ".bcolor", Num(clBtnFace)},
            {l + ".parentcolor", "1"},
            {l + ".tenmetu", "0"},
            {l + ".memo", "0"}};
}

// Drops one key, for rows where that value is checked differently from the base expectation.
Expect Without(Expect e, const QByteArray& key) {
    e.remove(key);
    return e;
}

// Where both sides have a key, the right-hand side wins. So Layout("s") + Expect{{"s.width",
// "420"}} expects 420, not the layout's 365.
Expect operator+(Expect a, const Expect& b) {
    a.insert(b);
    return a;
}

// Every value of the record changed from StoredRecord, the bounds by the window system.
QStringList ChangeEverything() {
    // Each step changes one value. The bounds are given by a drag, so the window system decides
    // them, and the name is percent-encoded Shift-JIS.
    return {u"drag=130,90,480,190"_qs,
            u"name="_qs + QString::fromLatin1(Bytes("鈴木"_sj).toPercentEncoding()),
            u"face=IPAGothic"_qs,
            u"size=36"_qs,
            u"fcolor="_qs + QString::number(clYellow),
            u"bcolor="_qs + QString::number(clNavy),
            u"tenmetu=1"_qs,
            u"memo=0"_qs};
}

// The record that a save of the plate as reported at l writes, value by value.
QList<QByteArray> RecordOf(const Output& out, const QByteArray& l) {
    // The values in the record's order; a value the report lacks comes back empty.
    QList<QByteArray> r;
    for (const Setting& s : SettingsRecord()) r << out.value(l + ".rec." + s.name);
    return r;
}

// The number of values in the record, as text, for the "db.count" checks.
QByteArray RecordSize() { return Num(qint64(SettingsRecord().size())); }

// How Prepare lays out the owner list: a file holding the given bytes, no file, a directory in its
// place, a file of mode 0, or a 200 MiB first line.
enum ListKind { ListFile, ListMissing, ListDirectory, ListUnreadable, ListHugeLine };
// How Prepare lays out the store; the kinds that only an ordinary user meets make Prepare add the
// "nobody" step.
enum StoreKind {
    NoStore,
    Stored,
    // The store file is set to mode 0444.
    ReadOnlyFile,
    // The store's directory is set to mode 0500.
    ReadOnlyDir,
    // Switched to the write-ahead-log mode, then its directory is set to 0500.
    WalReadOnlyDir,
    // A file of text lines in the store's place.
    Damaged,
    // The store is moved aside and reached through a symbolic link.
    StoreSymlink,
    // A directory where the store file should be.
    StoreIsDirectory,
    // An SQLite file holding a table of its own with one row.
    ForeignDatabase,
    // An SQLite file with tables named keys and vals and no rows.
    OtherLayout,
    // The directory is set to 0755 and the file to 0644; the startup check expects the group and
    // other bits to be cleared afterwards.
    LooseModes
};

QString StoreDir(const QTemporaryDir& d) { return d.filePath(u"config/plaqo"_qs); }
QString StoreFile(const QTemporaryDir& d) { return d.filePath(u"config/plaqo/registry.db"_qs); }

// The store laid out as the program writes it, holding the record's values as given,
// written through the store-neutral RawStore. file is ROOT/plaqo/registry.db.
void CreateStore(const QString& file, const Record& record) {
    // QVERIFY only returns from this function, so callers must check QTest::currentTestFailed()
    // afterwards.
    QVERIFY(!record.isEmpty());
    QDir().mkpath(QFileInfo(file).path());
    // The store is written through RawStore, not with SQL, so it has whatever layout RawStore
    // writes.
    RawStore store(RawStore::InPlace{ConfigRootOf(file)});
    for (const Value& v : record)
        store.Put(kKeyPath, v.name.toStdString(), std::uint32_t(v.type), v.data.toStdString());
}

// lchown changes the links themselves, not what they point to. The loop goes on past a failure and
// reports true only if every entry was handed over.
bool GiveToNobody(const QString& root) {
    bool ok = lchown(root.toLocal8Bit().constData(), kNobody, kNoGroup) == 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = lchown(it.next().toLocal8Bit().constData(), kNobody, kNoGroup) == 0 && ok;
    return ok;
}

// A file that cannot be opened reads as "<unreadable>", so it compares equal to itself before and
// after a run.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// What the child logs: with its logging rules (none: as a user runs it), its error
// output is kept, each line led by its category.
struct Log {
    // The value for QT_LOGGING_RULES; empty means none is set, as a user would run the program.
    QByteArray rules;
    // The caller's buffer that collects the child's error output.
    QByteArray* errors;
};

// Runs one start of the plate; whenWaiting runs when the child says it waits, and the
// child then goes on.
Output RunChild(const QString& dir, const QStringList& steps,
                const std::function<void()>& whenWaiting = {}, const Log* log = nullptr) {
    QProcess p;
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(QStringList{u"--child"_qs, dir} + steps);
    if (log) {
        // Both logging variables from the environment are removed, so that only the case's rules
        // apply. The message pattern puts each line's category first, which
        // causesAreLoggedWhenAsked matches on.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"QT_LOGGING_RULES"_qs);
        env.remove(u"QT_LOGGING_CONF"_qs);
        if (!log->rules.isEmpty())
            env.insert(u"QT_LOGGING_RULES"_qs, QString::fromUtf8(log->rules));
        env.insert(u"QT_MESSAGE_PATTERN"_qs, u"%{category}: %{message}"_qs);
        p.setProcessEnvironment(env);
    } else {
        // Without a log, the child's error output goes straight to the test's own.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    p.start();
    QByteArray all;
    bool answered = false;
    QDeadlineTimer limit(120000); // only against a hung child
    // Polls every 100 ms and gathers output as it arrives, so that the "waiting" line is seen
    // while the child blocks on stdin.
    while (!p.waitForFinished(100) && p.state() != QProcess::NotRunning) {
        all += p.readAllStandardOutput();
        if (log) *log->errors += p.readAllStandardError();
        // The match needs a newline before the line, so a wait step must follow a step that has
        // printed. Only the first wait of a run is answered; a second one would block until the
        // deadline.
        if (!answered && all.contains("\nwaiting=1\n")) {
            answered = true;
            // The parent's action (taking a lock, committing) is finished before the child is
            // allowed to go on.
            if (whenWaiting) whenWaiting();
            p.write("\n");
            p.waitForBytesWritten();
        }
        // A hung child is killed after two minutes, and "exit.hung" reports it.
        if (limit.hasExpired()) {
            p.kill();
            p.waitForFinished();
            break;
        }
    }
    all += p.readAllStandardOutput();
    if (log) *log->errors += p.readAllStandardError();
    Output out;
    // Each line is split at its first '='; lines with no key before an '=' are ignored, and a
    // later line with the same key replaces the earlier one.
    for (const QByteArray& line : all.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq)] = QByteArray::fromPercentEncoding(line.mid(eq + 1));
    }
    // A child ended by SIGKILL reports "killed"; exit.code is taken even then.
    out["exit.status"] = p.exitStatus() == QProcess::NormalExit ? "normal" : "killed";
    out["exit.code"] = Num(p.exitCode());
    out["exit.hung"] = Num(limit.hasExpired());
    return out;
}

// The key is compared together with its value, so a failure names the key. A key the child never
// printed shows as "<absent>", and values are percent-encoded so that byte differences can be
// read.
void CheckWanted(const Output& out, const Expect& want) {
    for (auto it = want.begin(); it != want.end(); ++it)
        QCOMPARE(it.key() + '=' + out.value(it.key(), "<absent>").toPercentEncoding(),
                 it.key() + '=' + it.value().toPercentEncoding());
}

// Whatever is shown, the bounds are the outer rectangle the window system reports.
void CheckBoundsAreFrame(const Output& out) {
    // The check runs for every report where the plate was visible.
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it.key().endsWith(".visible") || it.value() != "1") continue;
        // chopped(8) removes ".visible", so "s.visible" gives the label "s".
        const QByteArray l = it.key().chopped(8);
        for (auto [b, f] : {std::pair{".width", ".framew"},
                            {".height", ".frameh"},
                            {".top", ".framey"},
                            {".left", ".framex"}})
            QCOMPARE(l + b + '=' + out.value(l + b), l + b + '=' + out.value(l + f));
    }
}

// A close that failed left the record as it found it. One that went through wrote each
// value as the plate had it or left it alone, and wrote every value the store lacked.
void CheckSaves(const Output& out) {
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (!it.key().endsWith(".closed")) continue;
        // chopped(7) removes ".closed".
        const QByteArray l = it.key().chopped(7);
        const bool closed = it.value() == "1";
        if (closed) {
            // A close that succeeded raised no box, and the store it left passes SQLite's
            // integrity check.
            QCOMPARE(l + ".boxes=" + out.value(l + ".boxes"), l + ".boxes=0");
            if (out.value(l + ".db.exists") == "1")
                QCOMPARE(out.value(l + ".db.integrity"), QByteArray("ok"));
        } else {
            // A close that failed raised exactly one box, left the plate open, and its text is the
            // write failure of one of the record's values.
            QCOMPARE(l + ".boxes=" + out.value(l + ".boxes"), l + ".boxes=1");
            QCOMPARE(l + ".open=" + out.value(l + ".open"), l + ".open=1");
            bool named = false;
            for (const Setting& s : SettingsRecord())
                named = named || out.value(l + ".box1") == WriteFailure(s.name);
            QVERIFY2(named, (l + ": not a write failure").constData());
        }
        const QList<QByteArray> record = RecordOf(out, l);
        for (qsizetype i = 0; i < record.size(); ++i) {
            const char* name = SettingsRecord()[std::size_t(i)].name;
            const QByteArray k = l + ".db." + name;
            const QByteArray now = out.value(k, "<absent>");
            const QByteArray was = out.value(l + ".was.db." + name, "<absent>");
            // Before the plate was shown a close writes nothing at all.
            const bool shown = out.value(l + ".visible") == "1";
            // Compared with the store as it was before the close: when the close failed, when the
            // plate was never shown, or when a value that existed stayed different from what the
            // save had. Otherwise the value must equal the save's own. So a value absent
            // beforehand must always be written, as Height is, with DInt(132), in the "Height
            // missing" row.
            if (!closed || !shown || (was != "<absent>" && now != record[i]))
                QCOMPARE(k + '=' + now, k + '=' + was);
            else
                QCOMPARE(k + '=' + now, k + '=' + record[i]);
        }
    }
}

// Lays out the case's directory: the owner list and the store as the kinds say; a case
// that needs an ordinary user to meet the file modes gets the step that makes it one.
void Prepare(const QTemporaryDir& dir, int listKind, const QByteArray& list, int storeKind,
             const Record& record, QStringList& steps) {
    // The config directory always exists, since the child points XDG_CONFIG_HOME at it.
    QDir().mkpath(dir.filePath(u"config"_qs));
    const QString listPath = dir.filePath(u"plaqo.lst"_qs);
    if (listKind == ListDirectory) {
        QVERIFY(QDir().mkdir(listPath));
    } else if (listKind == ListHugeLine) {
        // Made here, not in the table, so that the run holds it only while it is needed.
        QFile f(listPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A block of 1 MiB written 200 times is a first line of 209715200 bytes, followed by a
        // short second line, giving the two items the huge-name row expects.
        const QByteArray block(1 << 20, 'N');
        for (int i = 0; i < 200; ++i) f.write(block);
        f.write("\r\nB\r\n");
    } else if (listKind != ListMissing) {
        QFile f(listPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(list);
        f.close();
        // Mode 0 only binds a user other than root, hence the "nobody" step at the end.
        if (listKind == ListUnreadable) QVERIFY(chmod(listPath.toLocal8Bit().constData(), 0) == 0);
    }
    const QByteArray storeFile = StoreFile(dir).toLocal8Bit();
    const QByteArray storeDir = StoreDir(dir).toLocal8Bit();
    if (storeKind == Damaged) {
        QDir().mkpath(StoreDir(dir));
        QFile f(StoreFile(dir));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 256 lines of text: SQLite refuses the file as not a database.
        for (int i = 0; i < 256; ++i) f.write("this is not an SQLite database\n");
    } else if (storeKind == StoreSymlink) {
        // A store of the program's own layout, but reached through a link.
        const QString real = dir.filePath(u"elsewhere.db"_qs);
        CreateStore(StoreFile(dir), record);
        // CreateStore's failed QVERIFY returns only from CreateStore, so the failure is checked
        // here before the rename.
        if (QTest::currentTestFailed()) return;
        QVERIFY(QFile::rename(StoreFile(dir), real));
        QVERIFY(QFile::link(real, StoreFile(dir)));
    } else if (storeKind == StoreIsDirectory) {
        QVERIFY(QDir().mkpath(StoreFile(dir)));
    } else if (storeKind == ForeignDatabase || storeKind == OtherLayout) {
        QDir().mkpath(StoreDir(dir));
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(storeFile.constData(), &db), SQLITE_OK);
        // Neither schema holds the program's values under its key.
        const char* sql =
            storeKind == ForeignDatabase
                ? "CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);"
                  "INSERT INTO notes (text) VALUES ('mine');"
                : "CREATE TABLE keys (path TEXT PRIMARY KEY) WITHOUT ROWID;"
                  "CREATE TABLE vals (key TEXT, name TEXT, value TEXT, PRIMARY KEY (key, name));";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    } else if (storeKind != NoStore) {
        CreateStore(StoreFile(dir), record);
        if (QTest::currentTestFailed()) return;
    }
    // The mode is switched after the store is written. The -shm check confirms that closing
    // removed the shared-memory file, so the read-only directory later stops SQLite from creating
    // it again.
    if (storeKind == WalReadOnlyDir) {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(storeFile.constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(!QFileInfo::exists(StoreFile(dir) + u"-shm"_qs));
    }
    // Without a read-only store or list, the child runs as the current user.
    if (storeKind == ReadOnlyFile) chmod(storeFile.constData(), 0444);
    if (storeKind == ReadOnlyDir || storeKind == WalReadOnlyDir) chmod(storeDir.constData(), 0500);
    if (storeKind == LooseModes) {
        chmod(storeDir.constData(), 0755);
        chmod(storeFile.constData(), 0644);
    }
    // These kinds only show their effect to an ordinary user; see the comment on ListKind's file
    // modes.
    const bool asUser = listKind == ListUnreadable || storeKind == ReadOnlyFile ||
                        storeKind == ReadOnlyDir || storeKind == WalReadOnlyDir;
    if (asUser) {
        // As root, the case directory is handed to nobody, so that the child can still reach it
        // after changing user and the modes then decide.
        if (geteuid() == 0) QVERIFY(GiveToNobody(dir.path()));
        // Prepended so that the change of user is the first set-up step the child takes, before
        // any other set-up and before the application exists.
        steps.prepend(u"nobody"_qs);
    }
}

} // namespace

// Lets a Record be a column of the data tables.
Q_DECLARE_METATYPE(Record)

class TestStorage : public QObject {
    Q_OBJECT
private slots:
    void startup_data();
    void startup();
    void saveThenRestore_data();
    void saveThenRestore();
    void busyStoreIsWaitedForThenWritten();
    void writerNeverKeepsTheStartFromReading();
    void readerWaitsForAStoreHeldLong();
    void busySaveWaitsOnce();
    void killedMidSaveKeepsTheOldRecord();
    void causesAreLoggedWhenAsked_data();
    void causesAreLoggedWhenAsked();
    void manualListsTheRecord();
};

// Each row is one start: how the list and the store are laid out, the record planted, the child's
// steps, and the key=value lines expected. CheckBoundsAreFrame and CheckSaves are applied to every
// row as well.
void TestStorage::startup_data() {
    QTest::addColumn<int>("listKind");
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("storeKind");
    QTest::addColumn<Record>("record");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Expect>("want");

    // "show:s" reports under "s." and "close:c" under "c.".
    const QStringList showClose{u"show:s"_qs, u"close:c"_qs};
    const Record stored = StoredRecord();
    // What a complete restore of StoredRecord shows, with the list's first name as the drop-down
    // text.
    const Expect restored{{"s.boxes", "0"},
                          {"s.width", "420"},
                          {"s.height", "160"},
                          {"s.top", "70"},
                          {"s.left", "90"},
                          {"s.name", Bytes("佐藤"_sj)},
                          {"s.face", Bytes("ＭＳ ゴシック"_sj)},
                          {"s.size", "20"},
                          {"s.memo", "1"},
                          {"s.memovisible", "1"},
                          {"s.combotext", kFirstName}};
    auto row = [](const char* name, int listKind, const QByteArray& list, int storeKind,
                  const Record& record, const QStringList& steps, const Expect& want) {
        QTest::newRow(name) << listKind << list << storeKind << record << steps << want;
    };

    // Width 6d010000 is 365 lowest byte first, Height 84000000 is 132 and FSize 30000000 is 48:
    // the layout's values, written because the store had none.
    row("first run", ListFile, kList, NoStore, {}, showClose,
        Layout("s") + Expect{{"s.boxes", "0"},
                             {"s.visible", "1"},
                             {"s.name", kFirstName},
                             {"s.combotext", kFirstName},
                             {"s.memovisible", "0"},
                             {"c.closed", "1"},
                             {"c.db.count", RecordSize()},
                             {"c.db.Width", "4:6d010000"},
                             {"c.db.Height", "4:84000000"},
                             {"c.db.Name", DStr(kFirstName)},
                             {"c.db.Font", "1:826c827220826f835383568362834e00"},
                             {"c.db.FColor", "4:0f000080"},
                             {"c.db.FSize", "4:30000000"},
                             {"c.db.BColor", "4:0f000080"},
                             {"c.db.Tenmetu", "4:00000000"},
                             {"c.db.Memo", "4:00000000"}});
    row("whole record restored", ListFile, kList, Stored, stored, showClose,
        restored + Expect{{"c.closed", "1"}});
    // The restore stops at Height: Width is applied (420), but the stored Name is not, so the
    // plate shows the list's first name while the close leaves the stored Name in place. The one
    // box came before the plate was shown.
    row("Height missing", ListFile, kList, Stored, Without(stored, "Height"), showClose,
        Layout("s") + Expect{{"c.closed", "1"},
                             {"c.db.Width", DInt(420)},
                             {"c.db.Height", DInt(132)},
                             {"c.db.Top", DInt(70)},
                             {"c.db.Name", DStr(Bytes("佐藤"_sj))},
                             {"c.db.Memo", DInt(1)},
                             {"s.boxes", "1"},
                             {"s.box1", ReadFailure("Height")},
                             {"s.box1plate", "0"},
                             {"s.visible", "1"},
                             {"s.width", "420"},
                             {"s.name", kFirstName},
                             {"s.memovisible", "1"}});
    // The close repairs the value that could not be read and keeps the ones the restore
    // never reached.
    const Expect widthRepaired{{"c.closed", "1"},
                               {"c.db.Width", DInt(365)},
                               {"c.db.Height", DInt(160)},
                               {"c.db.Left", DInt(90)},
                               {"c.db.Name", DStr(Bytes("佐藤"_sj))},
                               {"c.db.Font", DStr(Bytes("ＭＳ ゴシック"_sj))},
                               {"c.db.FSize", DInt(20)},
                               {"c.db.Memo", DInt(1)}};
    // A Width stored as a string whose data is 4 bytes with its NUL gives the type failure, and
    // one of 5 bytes gives the read failure; both leave Width to the layout.
    row("Width a string of 3 bytes", ListFile, kList, Stored,
        With(stored, Raw("Width", 1, QByteArray("abc\0", 4))), showClose,
        Layout("s") + widthRepaired +
            Expect{{"s.box1", TypeFailure("Width")}, {"s.memovisible", "1"}});
    row("Width a string of 4 bytes", ListFile, kList, Stored,
        With(stored, Raw("Width", 1, QByteArray("abcd\0", 5))), showClose,
        Layout("s") + widthRepaired +
            Expect{{"s.box1", ReadFailure("Width")}, {"s.memovisible", "1"}});
    // Type 11 with 8 bytes gives a read failure, and type 3 with 4 bytes gives a type failure.
    row("Width of 8 bytes", ListFile, kList, Stored,
        With(stored, Raw("Width", 11, Le32(420) + Le32(0))), showClose,
        Layout("s") + widthRepaired + Expect{{"s.box1", ReadFailure("Width")}});
    row("Width raw bytes", ListFile, kList, Stored, With(stored, Raw("Width", 3, Le32(420))),
        showClose, Layout("s") + widthRepaired + Expect{{"s.box1", TypeFailure("Width")}});
    // What the user changes after a restore cut short is written; the rest stays.
    row("Width damaged, then the name and blinking changed", ListFile, kList, Stored,
        With(stored, Raw("Width", 1, QByteArray("abc\0", 4))),
        {u"show:s"_qs, u"name="_qs + QString::fromLatin1(Bytes("鈴木"_sj).toPercentEncoding()),
         u"tenmetu=1"_qs, u"close:c"_qs},
        Expect{{"s.box1", TypeFailure("Width")},
               {"c.closed", "1"},
               {"c.db.Width", DInt(365)},
               {"c.db.Height", DInt(160)},
               {"c.db.Name", DStr(Bytes("鈴木"_sj))},
               {"c.db.Tenmetu", DInt(1)},
               {"c.db.Memo", DInt(1)}});
    // Name, restored before the failure, shows; the close writes the layout's face, and FSize
    // stays 20.
    row("Font a number", ListFile, kList, Stored, With(stored, Int("Font", 7)), showClose,
        Expect{{"s.box1", TypeFailure("Font")},
               {"s.name", Bytes("佐藤"_sj)},
               {"c.closed", "1"},
               {"c.db.Name", DStr(Bytes("佐藤"_sj))},
               {"c.db.Font", DStr(Bytes("ＭＳ Ｐゴシック"_sj))},
               {"c.db.FSize", DInt(20)},
               {"c.db.Memo", DInt(1)}});
    // The face is restored, and the close writes the layout's size 48 in place of the missing
    // FSize.
    row("FSize missing", ListFile, kList, Stored, Without(stored, "FSize"), showClose,
        Expect{{"s.box1", ReadFailure("FSize")},
               {"s.face", Bytes("ＭＳ ゴシック"_sj)},
               {"c.closed", "1"},
               {"c.db.Font", DStr(Bytes("ＭＳ ゴシック"_sj))},
               {"c.db.FSize", DInt(48)},
               {"c.db.Memo", DInt(1)}});
    // Closed from the taskbar before the plate was ever shown (a start minimised).
    row("closed before it was shown", ListFile, kList, Stored, stored, {u"close:c"_qs},
        Expect{{"c.closed", "1"},
               {"c.visible", "0"},
               {"c.db.count", RecordSize()},
               {"c.db.Width", DInt(420)},
               {"c.db.Name", DStr(Bytes("佐藤"_sj))},
               {"c.db.Memo", DInt(1)}});
    row("closed before it was shown, no record", ListFile, kList, NoStore, {}, {u"close:c"_qs},
        Expect{{"c.closed", "1"}, {"c.db.exists", "0"}});
    // The session ends while the start's error box waits: the restore has not run yet.
    for (const auto& [sig, label] :
         {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
        row((u"%1 while the list's error box is up"_qs.arg(QLatin1String(label)))
                .toLatin1()
                .constData(),
            ListMissing, {}, Stored, stored, {u"endatbox="_qs + QString::number(sig), u"show:s"_qs},
            Expect{{"s.box1", Bytes("ﾌｧｲﾙが見つかりません."_sj)},
                   {"e.ended", "1"},
                   {"e.db.count", RecordSize()},
                   {"e.db.Width", DInt(420)},
                   {"e.db.Left", DInt(90)},
                   {"e.db.Name", DStr(Bytes("佐藤"_sj))},
                   {"e.db.Memo", DInt(1)}});
    }
    // An absent Name raises no box: the plate shows an empty name and saves the string as just its
    // NUL.
    row("Name absent", ListFile, kList, Stored, Without(stored, "Name"), showClose,
        restored + Expect{{"s.name", ""}, {"c.closed", "1"}, {"c.db.Name", "1:00"}});
    // Values after the failure are not applied: the name is the list's and memo stays off.
    row("Name an integer", ListFile, kList, Stored, With(stored, Int("Name", 5)), showClose,
        Expect{{"s.box1", TypeFailure("Name")},
               {"s.width", "420"},
               {"s.left", "90"},
               {"s.name", kFirstName},
               {"s.memo", "0"},
               {"s.memovisible", "1"}});
    row("Font absent", ListFile, kList, Stored, Without(stored, "Font"), showClose,
        restored + Expect{{"s.face", Bytes("ＭＳ Ｐゴシック"_sj)}});
    row("Font empty", ListFile, kList, Stored, With(stored, Str("Font", "")), showClose,
        restored + Expect{{"s.face", Bytes("ＭＳ Ｐゴシック"_sj)}});
    // The 40 bytes are cut to the first 31, both on the plate and in the store.
    row("Font of 40 bytes", ListFile, kList, Stored,
        With(stored, Str("Font", "ABCDEFGHIJabcdefghijKLMNOPQRSTklmnopqrst")), showClose,
        restored + Expect{{"s.face", "ABCDEFGHIJabcdefghijKLMNOPQRSTk"},
                          {"c.db.Font", DStr("ABCDEFGHIJabcdefghijKLMNOPQRSTk")}});
    // The name ends at the first NUL, and only "AB" is written back.
    row("Name with a NUL inside", ListFile, kList, Stored,
        With(stored, Raw("Name", 1, QByteArray("AB\0CD\0", 6))), showClose,
        restored + Expect{{"s.name", "AB"}, {"c.db.Name", DStr("AB")}});
    // Any non-zero Tenmetu switches blinking on; it is stored back as 1, and the "blink" step sees
    // the name change.
    row("Tenmetu 2", ListFile, kList, Stored, With(stored, Int("Tenmetu", 2)),
        {u"show:s"_qs, u"blink:b"_qs, u"close:c"_qs},
        restored + Expect{{"s.tenmetu", "1"},
                          {"b.blinked", "1"},
                          {"c.closed", "1"},
                          {"c.db.Tenmetu", "4:01000000"}});
    const QStringList recolour{u"show:s"_qs, u"bcolor="_qs + QString::number(clLime),
                               u"report:r"_qs, u"close:c"_qs};
    // A label colour of its own: parentcolor 0, the label is drawn red, and it stays red after the
    // panel turns lime.
    row("FColor red, BColor blue", ListFile, kList, Stored,
        With(With(stored, Int("FColor", clRed)), Int("BColor", clBlue)), recolour,
        Expect{{"s.fcolor", Num(clRed)},
               {"s.parentcolor", "0"},
               {"s.bcolor", Num(clBlue)},
               {"s.labelpixel", Num(clRed)},
               {"r.fcolor", Num(clRed)},
               {"r.bcolor", Num(clLime)},
               {"r.labelpixel", Num(clRed)},
               {"c.closed", "1"}});
    // A label colour equal to clBtnFace follows the panel: the label reports and draws the panel's
    // colour, red and then lime.
    row("FColor clBtnFace, BColor red", ListFile, kList, Stored, With(stored, Int("BColor", clRed)),
        recolour,
        Expect{{"s.fcolor", Num(clRed)},
               {"s.parentcolor", "1"},
               {"s.bcolor", Num(clRed)},
               {"s.labelpixel", Num(clRed)},
               {"r.fcolor", Num(clLime)},
               {"r.labelpixel", Num(clLime)},
               {"c.closed", "1"}});
    // The first value the store lacks after the bounds raises the read failure; the name stays
    // empty and the face is the layout's.
    row("only the four bounds", ListFile, kList, Stored,
        {Int("Width", 420), Int("Height", 160), Int("Top", 70), Int("Left", 90)}, showClose,
        Expect{{"s.box1", ReadFailure("FColor")},
               {"s.width", "420"},
               {"s.height", "160"},
               {"s.top", "70"},
               {"s.left", "90"},
               {"s.name", ""},
               {"s.face", Bytes("ＭＳ Ｐゴシック"_sj)},
               {"s.parentcolor", "1"},
               {"s.memovisible", "1"}});
    // Partly off the screen: shown where it was stored. Wholly off: on the screen's edge.
    row("Left -300", ListFile, kList, Stored, With(stored, Int("Left", -300)), showClose,
        Without(restored, "s.left") +
            Expect{{"s.asked.left", "-300"}, {"s.asked.width", "420"}, {"s.offleft", "1"}});
    row("Left -500", ListFile, kList, Stored, With(stored, Int("Left", -500)), showClose,
        Without(restored, "s.left") + Expect{{"s.asked.left", "-500"},
                                             {"s.asked.width", "420"},
                                             {"s.offleft", "0"},
                                             {"s.left", "0"}});

    // The failure is reported before the plate shows; the stored settings are applied
    // all the same, so the close writes them back unchanged.
    const Expect noList =
        restored + Expect{{"s.boxes", "1"},          {"s.box1caption", Bytes("名乗板 Ver1.0"_sj)},
                          {"s.box1plate", "0"},      {"s.visible", "1"},
                          {"s.combotext", "Anyone"}, {"s.items", "0"},
                          {"c.closed", "1"},         {"c.db.Name", DStr(Bytes("佐藤"_sj))},
                          {"c.db.Width", DInt(420)}};
    row("list missing", ListMissing, {}, Stored, stored, showClose,
        noList + Expect{{"s.box1", Bytes("ﾌｧｲﾙが見つかりません."_sj)}});
    row("list is a directory", ListDirectory, {}, Stored, stored, showClose,
        noList + Expect{{"s.box1", Bytes("ﾌｧｲﾙへのｱｸｾｽが拒否されました."_sj)}});
    row("list unreadable", ListUnreadable, kList, Stored, stored, showClose,
        noList + Expect{{"s.box1", Bytes("ﾌｧｲﾙへのｱｸｾｽが拒否されました."_sj)}});
    row("list missing, first run", ListMissing, {}, NoStore, {}, showClose,
        Layout("s") + Expect{{"s.boxes", "1"},
                             {"s.box1", Bytes("ﾌｧｲﾙが見つかりません."_sj)},
                             {"s.name", "Name"},
                             {"s.memovisible", "0"},
                             {"c.closed", "1"},
                             {"c.db.Name", DStr("Name")}});
    // Each later failure is reported in its own box.
    row("list missing, Height missing", ListMissing, {}, Stored, Without(stored, "Height"),
        showClose,
        Layout("s") + Expect{{"s.boxes", "2"},
                             {"s.box1", Bytes("ﾌｧｲﾙが見つかりません."_sj)},
                             {"s.box2", ReadFailure("Height")},
                             {"s.box2plate", "0"},
                             {"s.width", "420"},
                             {"s.name", "Name"},
                             {"s.memovisible", "1"}});
    // An empty list gives one empty item and an empty name, saved as "1:00".
    row("list empty", ListFile, "", NoStore, {}, showClose,
        Expect{{"s.boxes", "0"},
               {"s.name", ""},
               {"s.combotext", ""},
               {"s.items", "1"},
               {"s.item0", ""},
               {"c.db.Name", "1:00"}});
    // Each line ends at its first NUL: "AB\0CD" lists as "AB".
    row("list with a NUL inside a line", ListFile, QByteArray("AB\0CD\r\nEF\r\n", 11), NoStore, {},
        showClose,
        Expect{{"s.boxes", "0"},
               {"s.name", "AB"},
               {"s.combotext", "AB"},
               {"s.items", "2"},
               {"s.item0", "AB"},
               {"s.item1", "EF"},
               {"c.db.Name", DStr("AB")}});
    // Only what fits in the window is laid out; the name stays whole.
    row("a name of 200 MiB", ListHugeLine, {}, NoStore, {}, {u"show:s"_qs, u"report:r"_qs},
        Expect{{"s.boxes", "0"},
               {"s.visible", "1"},
               {"s.name", "<209715200 bytes>"},
               {"s.combotext", "<209715200 bytes>"},
               {"s.items", "2"},
               {"r.visible", "1"}});
    // Duplicates are kept in file order, and the first line is the name.
    row("list order with duplicates", ListFile, "B\r\nA\r\nB\r\n", NoStore, {}, showClose,
        Expect{{"s.name", "B"},
               {"s.items", "3"},
               {"s.item0", "B"},
               {"s.item1", "A"},
               {"s.item2", "B"}});

    // A store that may be read but not written: the save fails at the first value every
    // time and stores nothing, though the plate was moved.
    const QStringList closeTwice{u"show:s"_qs, u"drag=20,30,300,110"_qs, u"close:c1"_qs,
                                 u"close:c2"_qs};
    // Each close refuses at Width and leaves the stored 420 and 90, though the plate was dragged.
    const Expect refused = restored + Expect{{"c1.box1", WriteFailure("Width")},
                                             {"c1.closed", "0"},
                                             {"c2.box1", WriteFailure("Width")},
                                             {"c2.closed", "0"},
                                             {"c2.open", "1"},
                                             {"c2.db.Width", DInt(420)},
                                             {"c2.db.Left", DInt(90)}};
    row("store file read-only", ListFile, kList, ReadOnlyFile, stored, closeTwice, refused);
    row("store directory read-only", ListFile, kList, ReadOnlyDir, stored, closeTwice, refused);
    row("store in the write-ahead log mode, directory read-only", ListFile, kList, WalReadOnlyDir,
        stored, closeTwice, refused);
    // Every value is written each time, changed or not.
    const Expect refusedAtWidth =
        restored + Expect{{"c1.box1", WriteFailure("Width")}, {"c1.closed", "0"}, {"c1.open", "1"}};
    row("read-only directory, nothing changed", ListFile, kList, ReadOnlyDir, stored,
        {u"show:s"_qs, u"close:c1"_qs}, refusedAtWidth);
    row("read-only file, nothing changed", ListFile, kList, ReadOnlyFile, stored,
        {u"show:s"_qs, u"close:c1"_qs}, refusedAtWidth);
    row("read-only directory, only Tenmetu changed", ListFile, kList, ReadOnlyDir, stored,
        {u"show:s"_qs, u"tenmetu=1"_qs, u"close:c1"_qs}, refusedAtWidth);

    // Not the program's store: never read, never written into.
    const Expect leftAlone = Layout("s") + Expect{{"s.boxes", "0"},
                                                  {"s.name", kFirstName},
                                                  {"s.memovisible", "0"},
                                                  {"c1.box1", WriteFailure("Width")},
                                                  {"c1.closed", "0"}};
    const QStringList showCloseOnce{u"show:s"_qs, u"close:c1"_qs};
    row("store a link to a store", ListFile, kList, StoreSymlink, stored, showCloseOnce, leftAlone);
    row("store a directory", ListFile, kList, StoreIsDirectory, {}, showCloseOnce, leftAlone);
    row("store another program's database", ListFile, kList, ForeignDatabase, {}, showCloseOnce,
        leftAlone);
    row("store with the tables of another layout", ListFile, kList, OtherLayout, {}, showCloseOnce,
        leftAlone);
    row("store open to others", ListFile, kList, LooseModes, stored, showClose,
        restored + Expect{{"c.closed", "1"}});

    // The extremes of every integer value: applied as far as the window system allows,
    // and stored back as the window really is.
    for (const qint32 extreme : {INT_MAX, INT_MIN}) {
        Record r;
        for (const char* v :
             {"Width", "Height", "Top", "Left", "FColor", "FSize", "BColor", "Tenmetu", "Memo"})
            r.append(Int(v, extreme));
        r.append(Str("Name", Bytes("佐藤"_sj)));
        row(extreme == INT_MAX ? "every integer INT_MAX" : "every integer INT_MIN", ListFile, kList,
            Stored, r, showClose,
            Expect{{"s.boxes", "0"},
                   {"s.visible", "1"},
                   {"s.name", Bytes("佐藤"_sj)},
                   {"s.tenmetu", "1"},
                   {"s.memo", "1"},
                   {"c.closed", "1"}});
    }
    // The damaged file is neither read nor replaced: both closes fail at Width.
    row("store damaged", ListFile, kList, Damaged, {}, closeTwice,
        Layout("s") + Expect{{"s.boxes", "0"},
                             {"s.memovisible", "0"},
                             {"c1.box1", WriteFailure("Width")},
                             {"c1.closed", "0"},
                             {"c2.box1", WriteFailure("Width")}});
    // The first save runs out of space with its long name: the record is refused as a
    // whole, and none of it is stored. The next one, with a short name and the plate
    // moved, completes.
    row("disk full", ListFile, kList, NoStore, {},
        {u"fulldisk"_qs, u"show:s"_qs, u"bigname=1000000"_qs, u"close:c1"_qs,
         u"drag=40,50,400,140"_qs, u"name=Short"_qs, u"close:c2"_qs},
        Expect{{"c1.box1", WriteFailure("Width")},
               {"c1.closed", "0"},
               {"c1.db.count", "0"},
               {"c2.closed", "1"},
               {"c2.db.Name", DStr("Short")}});
}

// Lays out the case, runs one child, then checks the expected lines, the bounds, the saves and,
// for some kinds, the store file itself.
void TestStorage::startup() {
    QFETCH(int, listKind);
    QFETCH(QByteArray, list);
    QFETCH(int, storeKind);
    QFETCH(Record, record);
    QFETCH(QStringList, steps);
    QFETCH(Expect, want);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Prepare(dir, listKind, list, storeKind, record, steps);
    if (QTest::currentTestFailed()) return;
    const QByteArray storeFile = StoreFile(dir).toLocal8Bit();
    const QByteArray storeDir = StoreDir(dir).toLocal8Bit();
    // The kinds whose file must come out byte for byte unchanged; a directory in the store's place
    // is checked on its own below.
    const bool storeMustStay = storeKind != NoStore && storeKind != Stored &&
                               storeKind != LooseModes && storeKind != StoreIsDirectory;
    const QByteArray before = FileBytes(StoreFile(dir));

    const Output out = RunChild(dir.path(), steps);
    // A read-only directory would otherwise keep QTemporaryDir from removing the case.
    chmod(storeDir.constData(), 0700); // so that the directory can be removed

    // The child reports "skip" when it can neither change user nor fill the disk.
    if (out.contains("skip")) QSKIP(out.value("skip").constData());
    QCOMPARE(out.value("exit.hung"), QByteArray("0"));
    QCOMPARE(out.value("exit.status"), QByteArray("normal"));
    QCOMPARE(out.value("exit.code"), QByteArray("0"));
    CheckWanted(out, want);
    if (QTest::currentTestFailed()) return;
    CheckBoundsAreFrame(out);
    if (QTest::currentTestFailed()) return;
    CheckSaves(out);
    if (storeMustStay) QVERIFY(FileBytes(StoreFile(dir)) == before);
    if (storeKind == StoreIsDirectory) QVERIFY(QFileInfo(StoreFile(dir)).isDir());
    if (storeKind == LooseModes) {
        // The settings are the user's alone.
        QCOMPARE(QFileInfo(StoreDir(dir)).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(StoreFile(dir)).permissions() & 0x0077, QFile::Permissions());
    }
}

void TestStorage::saveThenRestore_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("every value changed")
        << QStringList{u"show:a"_qs} + ChangeEverything() + QStringList{u"close:c"_qs};
    // A plate closed maximised saves the maximised rectangle.
    QTest::newRow("closed maximised") << QStringList{u"showmax:a"_qs, u"close:c"_qs};
}

void TestStorage::saveThenRestore() {
    QFETCH(QStringList, steps);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"config"_qs));
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();

    // The first run changes the plate and saves it; the second run must show exactly what the
    // first one reported at its close.
    const Output first = RunChild(dir.path(), steps);
    QCOMPARE(first.value("c.closed"), QByteArray("1"));
    CheckBoundsAreFrame(first);
    if (QTest::currentTestFailed()) return;
    CheckSaves(first);
    if (QTest::currentTestFailed()) return;
    // The maximised rectangle is larger than the layout's width of 365.
    if (first.value("a.maximized") == "1") {
        // The maximised rectangle is what the window system reports, and what is stored.
        QCOMPARE(first.value("c.maximized"), QByteArray("1"));
        QVERIFY(first.value("c.width").toInt() > 365);
    }

    const Output second = RunChild(dir.path(), {u"show:b"_qs});
    QCOMPARE(second.value("b.boxes"), QByteArray("0"));
    // A second start is not maximised, even after a maximised close; it shows the stored rectangle
    // instead.
    QCOMPARE(second.value("b.maximized"), QByteArray("0"));
    CheckBoundsAreFrame(second);
    if (QTest::currentTestFailed()) return;
    for (const char* k : {"width", "height", "top", "left", "name", "face", "size", "fcolor",
                          "parentcolor", "bcolor", "tenmetu", "memo", "memovisible"})
        QCOMPARE(QByteArray(k) + '=' + second.value(QByteArray("b.") + k),
                 QByteArray(k) + '=' + first.value(QByteArray("c.") + k));
}

// BEGIN IMMEDIATE takes the write lock but still lets readers in, so the restore reads freely
// while the first save cannot write.
void TestStorage::busyStoreIsWaitedForThenWritten() {
    QTemporaryDir dir;
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    CreateStore(StoreFile(dir), StoredRecord());

    // Another copy of the program in the middle of its own save.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    bool released = false;
    const Output out = RunChild(
        dir.path(),
        {u"show:s"_qs, u"drag=20,30,300,110"_qs, u"close:c1"_qs, u"wait"_qs, u"close:c2"_qs},
        [&] { released = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; });
    sqlite3_close(other);

    QVERIFY(released);
    QCOMPARE(out.value("exit.code"), QByteArray("0"));
    // The other copy does not hold up the restore.
    QCOMPARE(out.value("s.boxes"), QByteArray("0"));
    QCOMPARE(out.value("s.width"), QByteArray("420"));
    QCOMPARE(out.value("c1.box1"), WriteFailure("Width"));
    QCOMPARE(out.value("c1.closed"), QByteArray("0"));
    // The failed save left the stored Width as it was, though the plate was dragged.
    QCOMPARE(out.value("c1.db.Width"), DInt(420));
    QCOMPARE(out.value("c2.closed"), QByteArray("1"));
    CheckSaves(out);
}

void TestStorage::writerNeverKeepsTheStartFromReading() {
    QTemporaryDir dir;
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    // The store as the program itself leaves it.
    const Output first =
        RunChild(dir.path(), {u"show:a"_qs, u"drag=20,30,300,110"_qs, u"close:c"_qs});
    QCOMPARE(first.value("c.closed"), QByteArray("1"));

    // Another program in the middle of a long write transaction.
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &other), SQLITE_OK);
    // An exclusive transaction with an uncommitted change of Width to 1 (01000000 lowest byte
    // first); the start must see the first run's committed bounds, not this change.
    QCOMPARE(sqlite3_exec(other,
                          "BEGIN EXCLUSIVE; UPDATE vals SET data = x'01000000' "
                          "WHERE name = 'Width'",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    const Output out = RunChild(dir.path(), {u"show:s"_qs});
    // Rolled back only after the child has finished, so the change is never committed.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    QCOMPARE(out.value("exit.code"), QByteArray("0"));
    QCOMPARE(out.value("s.boxes"), QByteArray("0"));
    for (const char* k : {"width", "height", "top", "left"})
        QCOMPARE(QByteArray(k) + '=' + out.value(QByteArray("s.") + k),
                 QByteArray(k) + '=' + first.value(QByteArray("c.") + k));
}

void TestStorage::readerWaitsForAStoreHeldLong() {
    QTemporaryDir dir;
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    // Kept in the rollback journal mode, as on a network file system: a writer that
    // holds the store keeps readers out.
    CreateStore(StoreFile(dir), StoredRecord());

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &other), SQLITE_OK);
    std::thread releaser;
    bool held = false;
    // The report step prints before the wait, so the handshake line has a newline before it. The
    // lock is taken during the wait, and the show then has to read through it.
    const Output out = RunChild(dir.path(), {u"report:r"_qs, u"wait"_qs, u"show:s"_qs}, [&] {
        held = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        // Held for longer than a save would wait for it.
        releaser = std::thread([other] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
    });
    // Joined before closing the connection that the thread commits on.
    if (releaser.joinable()) releaser.join();
    sqlite3_close(other);

    QVERIFY(held);
    QCOMPARE(out.value("exit.code"), QByteArray("0"));
    QCOMPARE(out.value("s.boxes"), QByteArray("0"));
    QCOMPARE(out.value("s.width"), QByteArray("420"));
    QCOMPARE(out.value("s.name"), Bytes("佐藤"_sj));
}

void TestStorage::busySaveWaitsOnce() {
    QTemporaryDir dir;
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    CreateStore(StoreFile(dir), StoredRecord());

    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &other), SQLITE_OK);
    bool held = false;
    const Output out =
        RunChild(dir.path(), {u"countsleep"_qs, u"show:s"_qs, u"wait"_qs, u"close:c1"_qs}, [&] {
            held = sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        });
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    QVERIFY(held);
    QCOMPARE(out.value("c1.box1"), WriteFailure("Width"));
    QCOMPARE(out.value("c1.closed"), QByteArray("0"));
    // One wait of at most 2 s, however the store is busy, before the save fails.
    const int slept = out.value("c1.sleptms").toInt();
    // The sum of the sleeps SQLite asked for during the failed save, in milliseconds; 50 ms above
    // 2 s is allowed.
    QVERIFY2(slept > 0 && slept <= 2050, out.value("c1.sleptms").constData());
}

void TestStorage::killedMidSaveKeepsTheOldRecord() {
    QTemporaryDir dir;
    QFile list(dir.filePath(u"plaqo.lst"_qs));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    const Record old = StoredRecord();
    CreateStore(StoreFile(dir), old);
    // In the mode every earlier save of the program has left it in.
    sqlite3* walDb = nullptr;
    QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &walDb), SQLITE_OK);
    QCOMPARE(sqlite3_exec(walDb, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(walDb);

    // killat=0 arms the kill at the child's first commit, and ChangeEverything makes that save
    // differ from the stored record in every value.
    const Output out = RunChild(dir.path(), QStringList{u"killat=0"_qs, u"show:s"_qs} +
                                                ChangeEverything() + QStringList{u"close:c"_qs});
    QCOMPARE(out.value("exit.status"), QByteArray("killed"));
    // The kill comes before the close prints its result.
    QVERIFY(!out.contains("c.closed"));
    // Cut off in the middle of a commit: the log with its incomplete frames is left behind.
    QVERIFY(QFileInfo::exists(StoreFile(dir) + u"-wal"_qs));

    // Opening with write access lets SQLite discard the log's incomplete frames before the dump
    // reads the values.
    const Output db = DumpStore(StoreFile(dir), true);
    QCOMPARE(db.value("integrity"), QByteArray("ok"));
    // What the cut-off save would have written, as reported just before the close.
    const QList<QByteArray> saved = RecordOf(out, "c");
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const QByteArray k = SettingsRecord()[std::size_t(i)].name;
        const auto was =
            std::find_if(old.begin(), old.end(), [&](const Value& v) { return v.name == k; });
        QVERIFY2(was != old.end(), k.constData());
        QVERIFY2(saved[i] != Dumped(*was), k.constData()); // the save changes every value
        QCOMPARE(k + '=' + db.value(k), k + '=' + Dumped(*was));
    }
}

// Each row gives the logging category, the path (relative to the case directory) and the cause
// text that one logged line must contain together.
void TestStorage::causesAreLoggedWhenAsked_data() {
    QTest::addColumn<int>("listKind");
    QTest::addColumn<int>("storeKind");
    QTest::addColumn<bool>("lockAtSave");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("cause");

    const QString store = u"config/plaqo/registry.db"_qs, list = u"plaqo.lst"_qs;
    QTest::newRow("store file read-only")
        << int(ListFile) << int(ReadOnlyFile) << false << QByteArray("plaqo.store") << store
        << QByteArray("attempt to write a readonly database");
    QTest::newRow("store not a database")
        << int(ListFile) << int(Damaged) << false << QByteArray("plaqo.store") << store
        << QByteArray("file is not a database");
    QTest::newRow("store locked at the save")
        << int(ListFile) << int(Stored) << true << QByteArray("plaqo.store") << store
        << QByteArray("database is locked");
    // A first start reads nothing, and says why.
    QTest::newRow("no store yet") << int(ListFile) << int(NoStore) << false
                                  << QByteArray("plaqo.store") << store
                                  << QByteArray("No such file or directory");
    QTest::newRow("list unreadable")
        << int(ListUnreadable) << int(Stored) << false << QByteArray("plaqo.list") << list
        << QByteArray("Permission denied");
    QTest::newRow("list is a directory")
        << int(ListDirectory) << int(Stored) << false << QByteArray("plaqo.list") << list
        << QByteArray("Is a directory");
}

// Each case runs twice: once with the plaqo categories switched on, and once with no rules, when
// no line of those categories may appear at all.
void TestStorage::causesAreLoggedWhenAsked() {
    QFETCH(int, listKind);
    QFETCH(int, storeKind);
    QFETCH(bool, lockAtSave);
    QFETCH(QByteArray, category);
    QFETCH(QString, place);
    QFETCH(QByteArray, cause);

    // The same start with the categories on, then as a user runs it.
    for (const QByteArray rules : {QByteArray("plaqo.*=true"), QByteArray()}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList steps{u"show:s"_qs, u"close:c"_qs};
        // The wait comes between the show and the close, so the lock is taken just before the
        // save.
        if (lockAtSave) steps.insert(1, u"wait"_qs);
        Prepare(dir, listKind, kList, storeKind, StoredRecord(), steps);
        if (QTest::currentTestFailed()) return;
        // Stays null unless the wait ran; sqlite3_close on a null handle does nothing.
        sqlite3* other = nullptr;
        QByteArray errors;
        const Log log{rules, &errors};
        const Output out = RunChild(
            dir.path(), steps,
            [&] {
                // A failure here returns only from the lambda; the test still records it.
                QCOMPARE(sqlite3_open(StoreFile(dir).toLocal8Bit().constData(), &other), SQLITE_OK);
                QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
                         SQLITE_OK);
            },
            &log);
        sqlite3_close(other);
        // Restores the directory mode for removal, as in startup.
        chmod(StoreDir(dir).toLocal8Bit().constData(), 0700);
        if (out.contains("skip")) QSKIP(out.value("skip").constData());
        QCOMPARE(out.value("exit.code"), QByteArray("0"));

        // The full path of the file concerned, as the log line must name it.
        const QByteArray path = dir.filePath(place).toLocal8Bit();
        QByteArrayList logged;
        for (const QByteArray& line : errors.split('\n'))
            if (line.startsWith("plaqo.")) logged << line;
        if (rules.isEmpty()) {
            QVERIFY2(logged.isEmpty(), logged.join('\n').constData());
            continue;
        }
        // The category must lead the line, followed by ": ", as the message pattern set in
        // RunChild makes it.
        const bool found = std::any_of(logged.begin(), logged.end(), [&](const QByteArray& l) {
            return l.startsWith(category + ": ") && l.contains(path) && l.contains(cause);
        });
        QVERIFY2(
            found,
            (category + " with " + path + " and " + cause + " not in:\n" + errors).constData());
    }
}

void TestStorage::manualListsTheRecord() {
    // PLAQO_MANUAL is a path given at build time.
    QFile manual(QStringLiteral(PLAQO_MANUAL));
    QVERIFY(manual.open(QIODevice::ReadOnly));
    // Newlines become spaces, so a list wrapped over several lines still matches.
    const QString text = QString::fromUtf8(manual.readAll()).replace(u'\n', u' ');
    // The first "(values ...)" in the text; its contents are split at ", ".
    const QRegularExpressionMatch m = QRegularExpression(u"\\(values ([^)]*)\\)"_qs).match(text);
    QVERIFY2(m.hasMatch(), "no \"(values ...)\" in the manual's SETTINGS");
    QStringList listed = m.captured(1).split(u", "_qs);
    // "..., Tenmetu and Memo"
    const QStringList last = listed.takeLast().split(u" and "_qs);
    listed << last;
    QStringList record;
    for (const Setting& s : SettingsRecord()) record << QString::fromLatin1(s.name);
    // The manual must name every value of the record, in the record's order.
    QCOMPARE(listed, record);
}

int main(int argc, char** argv) {
    // The child branch comes before any QCoreApplication, since the child creates its own
    // application object.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0) return child::Main(argc, argv);
    QCoreApplication app(argc, argv);
    TestStorage t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_storage.moc"
