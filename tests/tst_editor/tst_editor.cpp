#include "EditorWindow.h"
#include "ListFile.h"
#include "ModalDriver.h"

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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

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
    void runWithoutFileGivesUsage();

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

    window.Editor()->appendPlainText(u"佐藤"_qs);
    BoxAnswers unexpected{QStringList()};
    QVERIFY(window.Save());
    QCOMPARE(unexpected.texts, QStringList());
    QCOMPARE(Read(u"append.lst"_qs), expected);
    QVERIFY(!window.Editor()->document()->isModified());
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
    QTextCursor cursor(window.Editor()->document());
    cursor.insertText(u"x"_qs);
    cursor.deletePreviousChar();
    QVERIFY(window.Editor()->document()->isModified());
    QVERIFY(window.Save());
    QVERIFY(!window.Editor()->document()->isModified());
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
    window.Editor()->appendPlainText(u"佐藤"_qs);
    QVERIFY(window.isWindowModified());

    BoxAnswers answers({answer});
    QCOMPARE(window.close(), closes);
    QCOMPARE(answers.texts, QStringList{u"変更を保存しますか?"_qs});
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(Read(name), saved ? "A\r\n" + kSato + "\r\n" : QByteArray("A\r\n"));
    QCOMPARE(window.Editor()->toPlainText(), u"A\n佐藤"_qs);
    QCOMPARE(window.Editor()->document()->isModified(), !saved);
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
    window.Editor()->appendPlainText(u"田中한"_qs);
    window.Editor()->moveCursor(QTextCursor::Start);

    BoxAnswers answers({u"OK"_qs});
    QVERIFY(!window.Save());
    QCOMPARE(answers.texts.size(), 1);
    QVERIFY2(answers.texts[0].contains(u"「한」は Shift-JIS で保存できません"_qs),
             qPrintable(answers.texts[0]));
    QVERIFY2(answers.texts[0].contains(u"(2 行目、U+D55C)"_qs), qPrintable(answers.texts[0]));
    QCOMPARE(window.Editor()->textCursor().selectedText(), u"한"_qs);
    QCOMPARE(window.Editor()->textCursor().selectionStart(), 4);
    QVERIFY(window.Editor()->document()->isModified());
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
    window.Editor()->insertPlainText(u"山田"_qs);

    {
        BoxAnswers answers({u"OK"_qs});
        QVERIFY(!window.Save());
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY2(answers.texts[0].startsWith(u"「plaqo.lst」を保存できませんでした。"_qs),
                 qPrintable(answers.texts[0]));
    }
    QCOMPARE(window.Editor()->toPlainText(), u"山田"_qs);
    QVERIFY(window.Editor()->document()->isModified());

    BoxAnswers onClose({u"保存"_qs, u"OK"_qs});
    QVERIFY(!window.close());
    QCOMPARE(onClose.texts.size(), 2);
    QVERIFY(onClose.texts[1].contains(u"保存できませんでした"_qs));
    QVERIFY(window.isVisible());
    QVERIFY(window.Editor()->document()->isModified());
}

void TestEditor::missingFileIsCreatedByTheFirstSave() {
    const QString name = u"new.lst"_qs;
    {
        ListFile list(name);
        QVERIFY(list.Load(nullptr));
        QVERIFY(!list.Exists());
        EditorWindow window(std::move(list));
        QCOMPARE(window.Editor()->toPlainText(), QString());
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
    window.Editor()->setFocus();
    QInputMethodEvent typed;
    typed.setCommitString(u"山田"_qs);
    QApplication::sendEvent(window.Editor(), &typed);
    QTest::keyClick(window.Editor(), Qt::Key_S, Qt::ControlModifier);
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

void TestEditor::runWithoutFileGivesUsage() {
    QProcess process;
    process.start(QStringLiteral(PLAQO_EDITOR), {});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("usage: plaqo-editor FILE"));
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
