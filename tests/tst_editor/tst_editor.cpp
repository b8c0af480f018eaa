#include "DiskFile.h"
#include "EditorWindow.h"
#include "ListFile.h"
#include "ModalDriver.h"
#include "Utf8List.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The editor's one text field, as the user sees it.
QPlainTextEdit* TextOf(const EditorWindow& window) { return window.findChild<QPlainTextEdit*>(); }

// A list whose characters do not survive decoding and encoding again: each has a
// second code in code page 932 (noted), or is not code page 932 at all.
const QByteArray kTwinCodes = "\x87\x9a\r\n"             // ∵ NEC row 13 (twin 81E6)
                              "\xee\xe0\x8e\x52\r\n"     // 髙山, NEC-selected IBM (twin FBFC)
                              "\xfb\xfc\x8b\xb4\r\n"     // 髙橋, IBM row
                              "\x87\x40 \xed\x40\r\n"    // ① 纊 (twin FA5C)
                              "\xfa\x54\xfa\x40\r\n"     // ￢ⅰ, IBM row (twins 81CA, EEEF)
                              "\xb1\xb2\xb3 Tanaka\r\n"; // ｱｲｳ, half-width katakana

const QByteArray kSato = "\x8d\xb2\x93\xa1";   // 佐藤
const QByteArray kYamada = "\x8e\x52\x93\x63"; // 山田

QByteArray Read(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Puts the file's time far in the past, so that any later write shows in it.
const QDateTime kOldTime = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
void MakeOld(const QString& name) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.setFileTime(kOldTime, QFileDevice::FileModificationTime));
}
QDateTime ModifiedAt(const QString& name) {
    return QFileInfo(name).fileTime(QFileDevice::FileModificationTime).toUTC();
}

// Answers the modal boxes as they come up, in order, with the buttons named, and keeps
// each box's text.
class BoxAnswers {
public:
    explicit BoxAnswers(QStringList buttons) : buttons_(std::move(buttons)) {}
    QStringList texts;

private:
    QStringList buttons_;
    driver::BoxWatch watch_{[this](QMessageBox* box) {
        texts << box->text();
        const QString wanted = buttons_.isEmpty() ? QString() : buttons_.takeFirst();
        if (driver::ClickButton(box, wanted)) return;
        texts.last() += u" [unanswered]"_qs;
        box->done(-1);
    }};
};

// What the system says about an error, as the editor shows it.
QString Why(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QString SaveFailure(int err) {
    return u"「plaqo.lst」を保存できませんでした。ファイルは変更されていません。\n\n"_qs + Why(err);
}

// A list of count names, each line ending in CR LF, and the text of further names.
QByteArray Names(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += kYamada + ' ' + QByteArray::number(i) + "\r\n";
    return bytes;
}
QString MoreNames(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) lines << u"佐藤 %1"_qs.arg(i);
    return lines.join(u'\n');
}
QByteArray MoreNamesBytes(int count) {
    QByteArray bytes;
    for (int i = 0; i < count; ++i) bytes += kSato + ' ' + QByteArray::number(i) + "\r\n";
    return bytes;
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

ino_t InodeOf(const QString& name) {
    struct stat st;
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? st.st_ino : 0;
}

// A tmpfs of a few KiB over a folder, mounted in the mount namespace of a child process
// of its own: nothing else on the machine sees it, and it goes when the child does, which
// is when this object goes or the test dies. This process reaches it through the child's
// root. A user namespace stands in for the superuser's rights where they are missing.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, qint64 bytes) {
        const QByteArray target = QFile::encodeName(QDir(folder).absolutePath());
        const QByteArray options = "size=" + QByteArray::number(bytes);
        const QByteArray uidMap = "0 " + QByteArray::number(::geteuid()) + " 1";
        const QByteArray gidMap = "0 " + QByteArray::number(::getegid()) + " 1";
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(hold, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            // Only system calls from here: the other threads of the test are not here.
            ::close(ready[0]);
            ::close(hold[1]);
            auto put = [](const char* file, const QByteArray& text) {
                const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
                const bool ok =
                    fd >= 0 && ::write(fd, text.constData(), text.size()) == text.size();
                if (fd >= 0) ::close(fd);
                return ok;
            };
            bool own = ::unshare(CLONE_NEWNS) == 0;
            if (!own && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0)
                own = put("/proc/self/setgroups", "deny") && put("/proc/self/uid_map", uidMap) &&
                      put("/proc/self/gid_map", gidMap);
            const char mounted =
                own && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                        ::mount("plaqo-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                options.constData()) == 0
                    ? 'y'
                    : 'n';
            (void)!::write(ready[1], &mounted, 1);
            char c;
            while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char mounted = 'n';
        if (child_ > 0)
            while (::read(ready[0], &mounted, 1) < 0 && errno == EINTR) {
            }
        ::close(ready[0]);
        if (mounted == 'y') path_ = u"/proc/%1/root"_qs.arg(child_) + QFile::decodeName(target);
    }
    ~SmallFileSystem() {
        if (hold_ >= 0) ::close(hold_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    // Where this process finds the mounted folder; empty when it could not be mounted.
    const QString& Path() const { return path_; }

private:
    pid_t child_ = -1;
    int hold_ = -1;
    QString path_;
};

// Fills the file system of the folder until room bytes (whole pages) are left.
void Fill(const QString& folder, qint64 room) {
    const QByteArray name = QFile::encodeName(folder + u"/filler"_qs);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), block.size()) > 0) {
    }
    const int err = errno;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const bool cut = ::ftruncate(fd, size - room) == 0;
    ::close(fd);
    QCOMPARE(err, ENOSPC);
    QVERIFY(cut);
    struct statvfs vfs;
    QCOMPARE(::statvfs(QFile::encodeName(folder).constData(), &vfs), 0);
    QCOMPARE(qint64(vfs.f_bavail) * qint64(vfs.f_frsize), room);
}

// The largest file this process may write, as a quota gives: a write that crosses it is
// cut short, and the next fails.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = old_;
        limit.rlim_cur = rlim_t(bytes);
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return set_; }

private:
    struct rlimit old_ {};
    void (*signal_)(int) = SIG_DFL;
    bool set_ = false;
};

struct Outcome {
    int status = -1;
    QString error;
};

// Loads the list and saves text over it, in a child process with the user and group
// given, which has given up the superuser's rights; the temporary folder is tmp.
Outcome SaveAsUser(const QString& path, const QString& text, uid_t user, gid_t group,
                   const QString& tmp) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {-1, u"pipe"_qs};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        QByteArray report;
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0) {
            report = "no user: " + QByteArray(std::strerror(errno));
        } else {
            qputenv("TMPDIR", QFile::encodeName(tmp));
            ListFile list(path);
            QString error;
            if (list.Load(&error)) {
                const ListFile::SaveResult result = list.Save(text);
                report = QByteArray::number(int(result.status)) + '\n' + result.error.toUtf8();
            } else {
                report = "not loaded: " + error.toUtf8();
            }
        }
        (void)!::write(out[1], report.constData(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray report;
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        report.append(buffer, n);
    }
    ::close(out[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    const qsizetype end = report.indexOf('\n');
    bool number = false;
    const int status = report.left(end).toInt(&number);
    if (end < 0 || !number) return {-1, QString::fromUtf8(report)};
    return {status, QString::fromUtf8(report.mid(end + 1))};
}

} // namespace

Q_DECLARE_METATYPE(ListFile::Status)

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void appendingKeepsTheBytesOfEveryOtherLine_data();
    void appendingKeepsTheBytesOfEveryOtherLine();
    void editedTextTakesTheBytesOfEqualLines_data();
    void editedTextTakesTheBytesOfEqualLines();
    void unchangedDocumentIsNeverWritten();
    void closeAsksBeforeDroppingChanges_data();
    void closeAsksBeforeDroppingChanges();
    void refusesWhatCodePage932CannotHold_data();
    void refusesWhatCodePage932CannotHold();
    void refusalShowsTheCharacterAndLine();
    void failedSaveKeepsTextAndWindow();
    void missingFileIsCreatedByTheFirstSave();
    void unreadableFileIsNotOpened();
    void refusesWhatCannotBeEdited_data();
    void refusesWhatCannotBeEdited();
    void saveAsksAboutAChangeMadeOutside_data();
    void saveAsksAboutAChangeMadeOutside();
    void linksAndOwnerSurviveASave_data();
    void linksAndOwnerSurviveASave();
    void failedWriteLeavesTheListAsItWas_data();
    void failedWriteLeavesTheListAsItWas();
    void listInAFolderTheUserCannotWrite_data();
    void listInAFolderTheUserCannotWrite();
    void runWithoutFileGivesUsage();
    void utf8IsToldFromCodePage932_data();
    void utf8IsToldFromCodePage932();
    void utf8ListIsConvertedWhenSaved_data();
    void utf8ListIsConvertedWhenSaved();
    void declinedConversionLeavesTheList();
    void conversionNamesWhatCodePage932Lacks();

private:
    QTemporaryDir dir_;
};

void TestEditor::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir::setCurrent(dir_.path()));
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
}

void TestEditor::appendingKeepsTheBytesOfEveryOtherLine_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("NEC and IBM rows") << kTwinCodes << kTwinCodes + kSato + "\r\n";
    QTest::newRow("no final line end")
        << QByteArray("A\r\n\x87\x9a") << "A\r\n\x87\x9a\r\n" + kSato;
    QTest::newRow("lone CR and LF stay")
        << QByteArray("A\rB\nC\r\n") << "A\rB\nC\r\n" + kSato + "\r\n";
    QTest::newRow("bytes not code page 932")
        << QByteArray("\x85\x40X\r\n\xa0\r\n\xfc") << "\x85\x40X\r\n\xa0\r\n\xfc\r\n" + kSato;
    QTest::newRow("NUL and Ctrl-Z")
        << QByteArray("A\0B\r\n\x1a\r\n", 7) << QByteArray("A\0B\r\n\x1a\r\n", 7) + kSato + "\r\n";
}

// Through the window: what the edit control gives back must find the file's lines.
void TestEditor::appendingKeepsTheBytesOfEveryOtherLine() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    Write(u"append.lst"_qs, file);
    ListFile list(u"append.lst"_qs);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));

    TextOf(window)->appendPlainText(u"佐藤"_qs);
    BoxAnswers unexpected{QStringList()};
    QVERIFY(window.Save());
    QCOMPARE(unexpected.texts, QStringList());
    QCOMPARE(Read(u"append.lst"_qs), expected);
    QVERIFY(!TextOf(window)->document()->isModified());
}

void TestEditor::editedTextTakesTheBytesOfEqualLines_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("changed middle line")
        << QByteArray("\x87\x9a\r\nB\r\n\xfa\x54\r\n") << u"∵\nX\n￢"_qs
        << QByteArray("\x87\x9a\r\nX\r\n\xfa\x54\r\n");
    QTest::newRow("deleted line") << QByteArray("\x87\x9a\r\nB\r\n\xfa\x54\r\n") << u"∵\n￢"_qs
                                  << QByteArray("\x87\x9a\r\n\xfa\x54\r\n");
    QTest::newRow("swapped lines") << QByteArray("\x87\x9a\r\n\xee\xe0\r\n") << u"髙\n∵"_qs
                                   << QByteArray("\xee\xe0\r\n\x87\x9a\r\n");
    QTest::newRow("a copy is encoded anew")
        << QByteArray("\x87\x9a\r\n") << u"∵\n∵"_qs << QByteArray("\x87\x9a\r\n\x81\xe6\r\n");
    QTest::newRow("line ends beside a change")
        << QByteArray("A\rB\nC\r\n") << u"A\nX\nC"_qs << QByteArray("A\rX\r\nC\r\n");
    QTest::newRow("last line moved up")
        << QByteArray("A\r\nB") << u"B\nA"_qs << QByteArray("B\r\nA");
    QTest::newRow("line separators of the edit")
        << QByteArray("A\r\n") << QString(u"A\u2029B\u2028C"_qs) << QByteArray("A\r\nB\r\nC\r\n");
    QTest::newRow("everything deleted") << QByteArray("A\r\nB\r\n") << QString() << QByteArray();
}

void TestEditor::editedTextTakesTheBytesOfEqualLines() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    Write(u"edit.lst"_qs, file);
    ListFile list(u"edit.lst"_qs);
    QVERIFY(list.Load(nullptr));

    QCOMPARE(list.Save(text).status, ListFile::Status::Saved);
    QCOMPARE(Read(u"edit.lst"_qs), expected);
    // The saved bytes are the file's own from now on.
    QCOMPARE(list.Save(text).status, ListFile::Status::Unchanged);
}

void TestEditor::unchangedDocumentIsNeverWritten() {
    const QString name = u"same.lst"_qs;
    Write(name, kTwinCodes + "\xa0");
    MakeOld(name);
    {
        ListFile list(name);
        QVERIFY(list.Load(nullptr));
        EditorWindow window(std::move(list));
        window.show();
        QVERIFY(window.Save());
        BoxAnswers answers{QStringList()};
        QVERIFY(window.close());
        QCOMPARE(answers.texts, QStringList());
    }
    QCOMPARE(ModifiedAt(name), kOldTime);

    // Typed and deleted again: modified, yet the bytes are the file's own.
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    QTextCursor cursor(TextOf(window)->document());
    cursor.insertText(u"x"_qs);
    cursor.deletePreviousChar();
    QVERIFY(TextOf(window)->document()->isModified());
    QVERIFY(window.Save());
    QVERIFY(!TextOf(window)->document()->isModified());
    QCOMPARE(ModifiedAt(name), kOldTime);
    QCOMPARE(Read(name), kTwinCodes + "\xa0");
}

void TestEditor::closeAsksBeforeDroppingChanges_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");

    QTest::newRow("save") << u"保存"_qs << true << true;
    QTest::newRow("don't save") << u"保存しない"_qs << true << false;
    QTest::newRow("cancel") << u"キャンセル"_qs << false << false;
}

void TestEditor::closeAsksBeforeDroppingChanges() {
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    const QString name = u"ask.lst"_qs;
    Write(name, "A\r\n");
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    window.show();
    QVERIFY(!window.isWindowModified());
    TextOf(window)->appendPlainText(u"佐藤"_qs);
    QVERIFY(window.isWindowModified());

    BoxAnswers answers({answer});
    QCOMPARE(window.close(), closes);
    QCOMPARE(answers.texts, QStringList{u"変更を保存しますか?"_qs});
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(Read(name), saved ? "A\r\n" + kSato + "\r\n" : QByteArray("A\r\n"));
    QCOMPARE(TextOf(window)->toPlainText(), u"A\n佐藤"_qs);
    QCOMPARE(TextOf(window)->document()->isModified(), !saved);
}

void TestEditor::refusesWhatCodePage932CannotHold_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<ListFile::Status>("status");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("character");

    QTest::newRow("hangul") << QByteArray("A\r\n") << u"A\n田中한"_qs
                            << ListFile::Status::Unencodable << 2 << 4 << u"한"_qs;
    QTest::newRow("outside the BMP")
        << QByteArray("A\r\n") << u"😀\nA"_qs << ListFile::Status::Unencodable << 1 << 0 << u"😀"_qs;
    QTest::newRow("after two-byte characters")
        << QByteArray("A\r\n") << u"A\n\nｱ髙한x"_qs << ListFile::Status::Unencodable << 3 << 5
        << u"한"_qs;
    // The byte 85 stands for itself only while its line is untouched.
    QTest::newRow("edited line with a byte not code page 932")
        << QByteArray("A\r\n\x85\x40X\r\n") << u"A\n\uFFFD@XY"_qs << ListFile::Status::Undecodable
        << 2 << 2 << u"\uFFFD"_qs;
}

void TestEditor::refusesWhatCodePage932CannotHold() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(ListFile::Status, status);
    QFETCH(int, line);
    QFETCH(int, position);
    QFETCH(QString, character);
    Write(u"refuse.lst"_qs, file);
    ListFile list(u"refuse.lst"_qs);
    QVERIFY(list.Load(nullptr));

    const ListFile::SaveResult result = list.Save(text);
    QCOMPARE(result.status, status);
    QCOMPARE(result.line, line);
    QCOMPARE(result.position, position);
    QCOMPARE(result.character, character);
    QCOMPARE(text.mid(result.position, result.character.size()), character);
    QCOMPARE(Read(u"refuse.lst"_qs), file);
}

void TestEditor::refusalShowsTheCharacterAndLine() {
    const QString name = u"hangul.lst"_qs;
    Write(name, "A\r\n");
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    TextOf(window)->appendPlainText(u"田中한"_qs);
    TextOf(window)->moveCursor(QTextCursor::Start);

    BoxAnswers answers({u"OK"_qs});
    QVERIFY(!window.Save());
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts[0].contains(u"「한」は Shift-JIS で保存できません"_qs),
             qPrintable(answers.texts[0]));
    QVERIFY2(answers.texts[0].contains(u"(2 行目、U+D55C)"_qs), qPrintable(answers.texts[0]));
    QCOMPARE(TextOf(window)->textCursor().selectedText(), u"한"_qs);
    QCOMPARE(TextOf(window)->textCursor().selectionStart(), 4);
    QVERIFY(TextOf(window)->document()->isModified());
    QCOMPARE(Read(name), QByteArray("A\r\n"));
}

// The folder of the list is a regular file, which fails even for root.
void TestEditor::failedSaveKeepsTextAndWindow() {
    Write(u"blocker"_qs, "x");
    const QString name = u"blocker/plaqo.lst"_qs;
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    window.show();
    TextOf(window)->insertPlainText(u"山田"_qs);

    {
        BoxAnswers answers({u"OK"_qs});
        QVERIFY(!window.Save());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].startsWith(u"「plaqo.lst」を保存できませんでした。"_qs),
                 qPrintable(answers.texts[0]));
    }
    QCOMPARE(TextOf(window)->toPlainText(), u"山田"_qs);
    QVERIFY(TextOf(window)->document()->isModified());

    BoxAnswers onClose({u"保存"_qs, u"OK"_qs});
    QVERIFY(!window.close());
    QCOMPARE(onClose.texts.size(), 2);
    QVERIFY(onClose.texts[1].contains(u"保存できませんでした"_qs));
    QVERIFY(window.isVisible());
    QVERIFY(TextOf(window)->document()->isModified());
}

void TestEditor::missingFileIsCreatedByTheFirstSave() {
    const QString name = u"new.lst"_qs;
    {
        ListFile list(name);
        QVERIFY(list.Load(nullptr));
        QVERIFY(!list.Exists());
        EditorWindow window(std::move(list));
        QCOMPARE(TextOf(window)->toPlainText(), QString());
        window.show();
        QVERIFY(window.close());
    }
    QVERIFY(!QFile::exists(name));

    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    TextOf(window)->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(u"山田"_qs);
    QApplication::sendEvent(TextOf(window), &typed);
    QTest::keyClick(TextOf(window), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Read(name), kYamada + "\r\n");
    QVERIFY(!window.isWindowModified());
}

void TestEditor::unreadableFileIsNotOpened() {
    QVERIFY(QDir().mkpath(u"folder.lst"_qs));
    ListFile list(u"folder.lst"_qs);
    QString error;
    QVERIFY(!list.Load(&error));
    QVERIFY(!error.isEmpty());
}

void TestEditor::refusesWhatCannotBeEdited_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO without a writer") << u"fifo"_qs;
    QTest::newRow("a link to /dev/zero") << u"zero"_qs;
    QTest::newRow("a sparse file of 1 GiB") << u"sparse"_qs;
    QTest::newRow("a line of 1 MiB") << u"longline"_qs;
}

// Refused at once with a reason, and never blocking, reading for ever or aborting.
void TestEditor::refusesWhatCannotBeEdited() {
    QFETCH(QString, kind);
    const QString name = kind + u".lst"_qs;
    const QByteArray path = QFile::encodeName(name);
    QFile::remove(name);
    if (kind == u"fifo"_qs) {
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
    } else if (kind == u"zero"_qs) {
        QVERIFY(QFile::link(u"/dev/zero"_qs, name));
    } else if (kind == u"sparse"_qs) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(qint64(1) << 30));
    } else {
        Write(name, "A\r\n" + QByteArray(1 << 20, 'N') + "\r\nB\r\n");
    }
    // In a child with an alarm, so that a reading that blocks fails instead of hanging.
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(5);
        ListFile list(name);
        QString error;
        const bool opened = list.Load(&error);
        _exit(opened ? 1 : error.isEmpty() ? 2 : 0);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFEXITED(status), qPrintable(u"ended by signal %1"_qs.arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
    QFile::remove(name);
}

void TestEditor::saveAsksAboutAChangeMadeOutside_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    const QByteArray outside = kSato + "\r\nB\r\n";
    QTest::newRow("上書き") << u"上書き"_qs << true << QByteArray(kYamada + "\r\nX\r\n")
                            << u"山田\nX"_qs;
    QTest::newRow("読み直す") << u"読み直す"_qs << false << outside << u"佐藤\nB"_qs;
    QTest::newRow("キャンセル") << u"キャンセル"_qs << false << outside << u"山田\nX"_qs;
}

void TestEditor::saveAsksAboutAChangeMadeOutside() {
    QFETCH(QString, answer);
    QFETCH(bool, saved);
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    const QString name = u"outside.lst"_qs;
    Write(name, kYamada + "\r\n");
    MakeOld(name);
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    QTextCursor cursor(TextOf(window)->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"\nX"_qs);
    // Another program writes the file meanwhile.
    Write(name, kSato + "\r\nB\r\n");

    BoxAnswers answers({answer});
    QCOMPARE(window.Save(), saved);
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY(answers.texts[0].contains(u"変更されています"_qs));
    QCOMPARE(Read(name), file);
    QCOMPARE(TextOf(window)->toPlainText(), text);
    QCOMPARE(TextOf(window)->document()->isModified(), answer == u"キャンセル"_qs);
    // Once answered, the file as it now is counts as the one read: no second question.
    if (answer != u"キャンセル"_qs) {
        cursor = QTextCursor(TextOf(window)->document());
        cursor.insertText(u"Z"_qs);
        BoxAnswers none{QStringList()};
        QVERIFY(window.Save());
        QCOMPARE(none.texts, QStringList());
    }
    QFile::remove(name);
}

void TestEditor::linksAndOwnerSurviveASave_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("a second name (hard link)") << u"hard"_qs;
    QTest::newRow("a symbolic link to the list") << u"symbolic"_qs;
    QTest::newRow("owned by another user") << u"owner"_qs;
}

void TestEditor::linksAndOwnerSurviveASave() {
    QFETCH(QString, kind);
    const bool hardLink = kind == u"hard"_qs;
    const QString name = u"shared.lst"_qs;
    const QString other = u"other-name.lst"_qs;
    QFile::remove(name);
    QFile::remove(other);
    Write(name, "A\r\n");
    const QByteArray path = QFile::encodeName(name);
    if (hardLink) {
        QCOMPARE(link(path.constData(), QFile::encodeName(other).constData()), 0);
    } else if (kind == u"owner"_qs) {
        if (geteuid() != 0) QSKIP("only the superuser can give a file to another user");
        QCOMPARE(chown(path.constData(), 65534, 65534), 0);
    }
    struct stat before;
    QCOMPARE(stat(path.constData(), &before), 0);

    // The editor is given the link; the list is the file it leads to.
    if (kind == u"symbolic"_qs) QVERIFY(QFile::link(name, other));
    ListFile list(kind == u"symbolic"_qs ? other : name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    QTextCursor cursor(TextOf(window)->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"\nB"_qs);
    BoxAnswers none{QStringList()};
    QVERIFY(window.Save());
    QCOMPARE(none.texts, QStringList());

    struct stat after;
    QCOMPARE(stat(path.constData(), &after), 0);
    QCOMPARE(Read(name), QByteArray("A\r\nB\r\n"));
    // The file behind a symbolic link is replaced as any other.
    if (kind != u"symbolic"_qs) QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_nlink, before.st_nlink);
    if (hardLink) QCOMPARE(Read(other), QByteArray("A\r\nB\r\n"));
    if (kind == u"symbolic"_qs)
        QCOMPARE(QFileInfo(other).symLinkTarget(), QFileInfo(name).absoluteFilePath());
    // No copy is left behind.
    QCOMPARE(QDir().entryList({u"*plaqo-editor*"_qs}, QDir::Files | QDir::Hidden), QStringList());
    QFile::remove(name);
    QFile::remove(other);
}

void TestEditor::failedWriteLeavesTheListAsItWas_data() {
    QTest::addColumn<QString>("failure"); // full, limit, sync or close
    QTest::addColumn<int>("lines");       // of the list
    QTest::addColumn<int>("added");       // lines the user adds
    QTest::addColumn<qint64>("room");     // free on the full file system; the file size limit
    QTest::addColumn<bool>("hardLink");   // written in place

    QTest::newRow("full file system, 5 lines") << u"full"_qs << 5 << 1 << qint64(0) << false;
    QTest::newRow("full file system, 900 lines, 4 KiB free")
        << u"full"_qs << 900 << 1 << qint64(4096) << false;
    QTest::newRow("full file system, 900 lines with a second name, 4 KiB free")
        << u"full"_qs << 900 << 1000 << qint64(4096) << true;
    QTest::newRow("short write at a size limit, 5 lines")
        << u"limit"_qs << 5 << 1 << qint64(10) << false;
    QTest::newRow("short write at a size limit, 900 lines")
        << u"limit"_qs << 900 << 1 << qint64(4096) << false;
    // The copy of the old contents fits under the limit; the longer list does not.
    QTest::newRow("short write at a size limit, 900 lines with a second name")
        << u"limit"_qs << 900 << 1000 << qint64(Names(900).size() + 1024) << true;
    QTest::newRow("disk fails to take the data (fsync)")
        << u"sync"_qs << 5 << 1 << qint64(0) << false;
    QTest::newRow("quota refuses at the close") << u"close"_qs << 5 << 1 << qint64(0) << false;
}

// Whatever step of the writing fails, the list keeps its bytes and its file, the user is
// told why, the text stays unsaved, and nothing is left behind; once there is room again,
// the same text is saved.
void TestEditor::failedWriteLeavesTheListAsItWas() {
    QFETCH(QString, failure);
    QFETCH(int, lines);
    QFETCH(int, added);
    QFETCH(qint64, room);
    QFETCH(bool, hardLink);
    const QByteArray before = Names(lines);
    const QByteArray after = before + MoreNamesBytes(added);

    QString folder = dir_.filePath(u"failing"_qs);
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const QString tmp = dir_.filePath(u"failing-tmp"_qs);
    QVERIFY(QDir().mkpath(tmp));
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp));
    const auto restoreTmp = qScopeGuard([&] { qputenv("TMPDIR", oldTmp); });

    std::optional<SmallFileSystem> small;
    if (failure == u"full"_qs) {
        small.emplace(folder, 64 * 1024);
        if (!small->Path().isEmpty()) {
            folder = small->Path();
        } else if (hardLink) {
            // No file system to fill here: the list is cut short at a size limit instead.
            qInfo("no tmpfs can be mounted here: a file size limit stands in for the full disk");
            failure = u"limit"_qs;
            room += before.size();
        } else {
            qInfo("no tmpfs can be mounted here: the write is made to fail as on a full disk");
            failure = u"write"_qs;
        }
    }
    const int err = failure == u"full"_qs || failure == u"write"_qs ? ENOSPC
                    : failure == u"limit"_qs                        ? EFBIG
                    : failure == u"sync"_qs                         ? EIO
                                                                    : EDQUOT;

    const QString name = folder + u"/plaqo.lst"_qs;
    const QString other = folder + u"/other.lst"_qs;
    Write(name, before);
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(name).constData(), QFile::encodeName(other).constData()),
                 0);
    const QStringList files = FilesIn(folder);
    const ino_t inode = InodeOf(name);

    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    TextOf(window)->appendPlainText(MoreNames(added));

    if (failure == u"full"_qs) {
        Fill(folder, room);
        if (QTest::currentTestFailed()) return;
    } else if (failure == u"write"_qs) {
        diskfile::testing::FailNext(diskfile::testing::Step::Write, err);
    } else if (failure == u"sync"_qs) {
        diskfile::testing::FailNext(diskfile::testing::Step::Sync, err);
    } else if (failure == u"close"_qs) {
        diskfile::testing::FailNext(diskfile::testing::Step::Close, err);
    }
    {
        std::optional<FileSizeLimit> limit;
        if (failure == u"limit"_qs) {
            limit.emplace(room);
            QVERIFY(limit->IsSet());
        }
        BoxAnswers answers({u"OK"_qs});
        const bool saved = window.Save();
        limit.reset();
        QVERIFY(!saved);
        QCOMPARE(answers.texts, QStringList{SaveFailure(err)});
    }
    QCOMPARE(Read(name), before);
    QCOMPARE(InodeOf(name), inode);
    if (hardLink) QCOMPARE(Read(other), before);
    QVERIFY(window.isWindowModified());
    if (failure == u"full"_qs) QVERIFY(QFile::remove(folder + u"/filler"_qs));
    QCOMPARE(FilesIn(folder), files);
    QCOMPARE(FilesIn(tmp), QStringList());

    // The old contents put back are no change made outside: no question.
    BoxAnswers none{QStringList()};
    QVERIFY(window.Save());
    QCOMPARE(none.texts, QStringList());
    QCOMPARE(Read(name), after);
    if (hardLink) QCOMPARE(Read(other), after);
    QVERIFY(!window.isWindowModified());
    QCOMPARE(FilesIn(folder), files);
    QCOMPARE(FilesIn(tmp), QStringList());
}

void TestEditor::listInAFolderTheUserCannotWrite_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("usersOwn"); // else another user's, writable through its group

    QTest::newRow("the user's own list") << false << true;
    QTest::newRow("a shared list, group-writable") << false << false;
    QTest::newRow("a writable folder keeps the rename") << true << true;
}

// A list the user may write is saved in a folder they may not, in place; where the folder
// allows, the list is still replaced by a new file. As the superuser, who may write any
// folder, the save runs as the unprivileged user "nobody" (65534).
void TestEditor::listInAFolderTheUserCannotWrite() {
    QFETCH(bool, folderWritable);
    QFETCH(bool, usersOwn);
    const bool root = ::geteuid() == 0;
    if (!usersOwn && !root) QSKIP("only the superuser can give a file to another user");
    const uid_t user = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();

    const QString folder = dir_.filePath(u"shared"_qs);
    const QString tmp = dir_.filePath(u"shared-tmp"_qs);
    const QString name = folder + u"/plaqo.lst"_qs;
    const QByteArray folderPath = QFile::encodeName(folder);
    const QByteArray path = QFile::encodeName(name);
    QVERIFY(::chmod(folderPath.constData(), 0755) == 0 || errno == ENOENT);
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir(tmp).removeRecursively());
    QVERIFY(QDir().mkpath(tmp));
    Write(name, "A\r\n");
    const auto restore = qScopeGuard([&] {
        ::chmod(folderPath.constData(), 0755);
        ::chmod(QFile::encodeName(dir_.path()).constData(), 0700);
    });
    if (root) {
        // The user reaches the folder, and has a temporary folder of their own.
        QCOMPARE(::chmod(QFile::encodeName(dir_.path()).constData(), 0711), 0);
        QCOMPARE(::chown(QFile::encodeName(tmp).constData(), user, group), 0);
        if (folderWritable) QCOMPARE(::chown(folderPath.constData(), user, group), 0);
        QCOMPARE(::chown(path.constData(), usersOwn ? user : 0, group), 0);
    } else {
        QCOMPARE(::chmod(folderPath.constData(), folderWritable ? 0755 : 0555), 0);
    }
    QCOMPARE(::chmod(path.constData(), usersOwn ? 0644 : 0664), 0);
    struct stat before;
    QCOMPARE(::stat(path.constData(), &before), 0);

    Outcome outcome;
    if (root) {
        outcome = SaveAsUser(name, u"A\nB"_qs, user, group, tmp);
        if (outcome.error.startsWith(u"no user: "_qs)) QSKIP(qPrintable(outcome.error));
    } else {
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        ListFile list(name);
        QVERIFY(list.Load(nullptr));
        const ListFile::SaveResult result = list.Save(u"A\nB"_qs);
        qputenv("TMPDIR", oldTmp);
        outcome = {int(result.status), result.error};
    }
    QCOMPARE(outcome.error, QString());
    QCOMPARE(outcome.status, int(ListFile::Status::Saved));

    struct stat after;
    QCOMPARE(::stat(path.constData(), &after), 0);
    QCOMPARE(Read(name), QByteArray("A\r\nB\r\n"));
    QCOMPARE(after.st_ino == before.st_ino, !folderWritable);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(FilesIn(folder), QStringList{u"plaqo.lst"_qs});
    QCOMPARE(FilesIn(tmp), QStringList());
}

void TestEditor::runWithoutFileGivesUsage() {
    QProcess process;
    process.start(QStringLiteral(PLAQO_EDITOR), {});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("usage: plaqo-editor FILE"));
}

void TestEditor::utf8IsToldFromCodePage932_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("utf8");

    QTest::newRow("UTF-8 names, LF ends") << QByteArray("山田\n佐藤\n") << true;
    // 山田 in UTF-8 is also a valid code page 932 byte sequence (E5B1 B1 E794 B0).
    QTest::newRow("UTF-8 that is valid code page 932 too") << QByteArray("山田") << true;
    QTest::newRow("byte-order mark and ASCII") << QByteArray("\xef\xbb\xbfTanaka\n") << true;
    QTest::newRow("code page 932 names") << kSato + "\r\n" + kYamada + "\r\n" << false;
    QTest::newRow("code page 932, NEC and IBM rows") << kTwinCodes << false;
    QTest::newRow("half-width katakana") << QByteArray("\xb1\xb2\xb3\r\n") << false;
    QTest::newRow("ASCII only") << QByteArray("Tanaka\nSuzuki\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("UTF-8 with one stray byte") << QByteArray("山田\n\x8d\xb2\n") << false;
    QTest::newRow("cut at the end") << QByteArray("山田\xe4\xbd") << false;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
    QTest::newRow("outside the BMP") << QByteArray("\xf0\x9f\x98\x80") << true;
}

void TestEditor::utf8IsToldFromCodePage932() {
    QFETCH(QByteArray, data);
    QFETCH(bool, utf8);
    QCOMPARE(LooksLikeUtf8(data.toStdString()), utf8);
}

void TestEditor::utf8ListIsConvertedWhenSaved_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("LF ends") << QByteArray("山田\n佐藤\n") << u"山田\n佐藤"_qs
                             << kYamada + "\r\n" + kSato + "\r\n";
    QTest::newRow("byte-order mark, CR LF ends")
        << QByteArray("\xef\xbb\xbf山田\r\n佐藤\r\n") << u"山田\n佐藤"_qs
        << kYamada + "\r\n" + kSato + "\r\n";
    QTest::newRow("no final line end, blank line")
        << QByteArray("山田\n\n佐藤") << u"山田\n\n佐藤"_qs
        << kYamada + "\r\n\r\n" + kSato + "\r\n";
    QTest::newRow("half-width katakana, NEC row, look-alikes")
        << QByteArray("ｱｲｳ ①\n〜−\n") << u"ｱｲｳ ①\n〜−"_qs
        << QByteArray("\xb1\xb2\xb3 \x87\x40\r\n\x81\x60\x81\x7c\r\n");
}

void TestEditor::utf8ListIsConvertedWhenSaved() {
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    const QString name = u"utf8.lst"_qs;
    Write(name, file);
    MakeOld(name);
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    window.show();

    BoxAnswers answers({u"変換する"_qs});
    QVERIFY(window.OfferUtf8Conversion());
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(
        answers.texts[0].startsWith(u"「utf8.lst」は Shift-JIS ではなく UTF-8 で書かれている"_qs),
        qPrintable(answers.texts[0]));
    QVERIFY2(!answers.texts[0].contains(u"Shift-JIS にない"_qs), qPrintable(answers.texts[0]));
    QCOMPARE(TextOf(window)->toPlainText(), text);
    // Nothing written until the user saves, and closing would ask.
    QVERIFY(window.isWindowModified());
    QCOMPARE(Read(name), file);
    QCOMPARE(ModifiedAt(name), kOldTime);

    QVERIFY(window.Save());
    QCOMPARE(Read(name), saved);
    QVERIFY(!window.isWindowModified());
    QCOMPARE(answers.texts.size(), 1);
}

void TestEditor::declinedConversionLeavesTheList() {
    const QString name = u"declined.lst"_qs;
    const QByteArray file("山田\n佐藤\n");
    Write(name, file);
    MakeOld(name);
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    const QString asCodePage932 = list.Text();
    EditorWindow window(std::move(list));
    window.show();

    BoxAnswers answers({u"変換しない"_qs});
    QVERIFY(!window.OfferUtf8Conversion());
    QCOMPARE(answers.texts.size(), 1);
    QCOMPARE(TextOf(window)->toPlainText(), asCodePage932);
    QVERIFY(!window.isWindowModified());
    QVERIFY(window.close());
    QCOMPARE(answers.texts.size(), 1);
    QCOMPARE(Read(name), file);
    QCOMPARE(ModifiedAt(name), kOldTime);

    // A list in code page 932 is not asked about.
    Write(name, kTwinCodes);
    ListFile cp932(name);
    QVERIFY(cp932.Load(nullptr));
    EditorWindow other(std::move(cp932));
    BoxAnswers none{QStringList()};
    QVERIFY(!other.OfferUtf8Conversion());
    QTest::qWait(20);
    QCOMPARE(none.texts, QStringList());
}

void TestEditor::conversionNamesWhatCodePage932Lacks() {
    const QString name = u"hangul8.lst"_qs;
    // Line ends of all three kinds, as the conversion splits them.
    const QByteArray file("田中한\r\n😀\r한국\n");
    Write(name, file);
    ListFile list(name);
    QVERIFY(list.Load(nullptr));
    EditorWindow window(std::move(list));
    window.show();

    BoxAnswers answers({u"変換する"_qs, u"OK"_qs});
    QVERIFY(window.OfferUtf8Conversion());
    QCOMPARE(answers.texts.size(), 1);
    const QString& told = answers.texts[0];
    QVERIFY2(
        told.contains(u"「한」(U+D55C、1 行目)、「😀」(U+1F600、2 行目)、「국」(U+AD6D、3 行目)"_qs),
        qPrintable(told));
    QCOMPARE(told.count(u"「한」"_qs), 1);

    // Saving stops at the first of them, as for a typed one.
    QVERIFY(!window.Save());
    QCOMPARE(answers.texts.size(), 2);
    QVERIFY2(answers.texts[1].contains(u"「한」は Shift-JIS で保存できません (1 行目、U+D55C)"_qs),
             qPrintable(answers.texts[1]));
    QCOMPARE(Read(name), file);
    QVERIFY(window.isWindowModified());
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
