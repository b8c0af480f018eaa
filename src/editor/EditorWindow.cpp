/*
 * Wraps a ListFile in a window with one plain-text edit, whose modified flag drives both the
 * title's [*] mark and the question asked on close. Save hands the document's raw text to
 * ListFile::Save. If the file was changed on disk since it was read, the user first chooses to
 * overwrite, reload or cancel. A character the file cannot hold is selected in the edit and
 * explained. OfferUtf8Conversion can replace the text with a UTF-8 reading and leaves it marked
 * modified, so nothing reaches the disk until the user saves.
 */
#include "EditorWindow.h"

#include "Utf8List.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolBar>

namespace {

const QString kTitle = u"名簿の編集"_qs;

} // namespace

EditorWindow::EditorWindow(ListFile file, QWidget* parent)
    : QMainWindow(parent), file_(std::move(file)), edit_(new QPlainTextEdit(this)) {
    // Qt puts the modified mark where [*] stands; setWindowModified, connected below to the
    // document's modificationChanged, shows or hides it.
    setWindowTitle(u"%1[*] - %2"_qs.arg(QFileInfo(file_.Path()).fileName(), kTitle));
    if (QFile::exists(u":/plaqo.png"_qs)) setWindowIcon(QIcon(u":/plaqo.png"_qs));

    QFont font;
    // The Windows face first; IPAGothic is its stand-in elsewhere.
    font.setFamilies({u"ＭＳ ゴシック"_qs, u"IPAGothic"_qs});
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(12);
    edit_->setFont(font);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setPlainText(file_.Text());
    setCentralWidget(edit_);

    auto* save = new QAction(u"上書き保存(&S)"_qs, this);
    save->setIconText(u"上書き保存"_qs); // the toolbar would show the "(S)" too
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, [this] { Save(); });
    auto* quit = new QAction(u"終了(&X)"_qs, this);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* menu = menuBar()->addMenu(u"ファイル(&F)"_qs);
    menu->addAction(save);
    menu->addSeparator();
    menu->addAction(quit);
    QToolBar* tools = addToolBar(u"ファイル"_qs);
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addAction(save);

    // From here on the title follows the document's modified flag, so every setModified call in
    // Save, ReloadFromDisk and OfferUtf8Conversion also updates the mark.
    connect(edit_->document(), &QTextDocument::modificationChanged, this,
            &QWidget::setWindowModified);
    resize(640, 480);
}

bool EditorWindow::Save() {
    QTextDocument* document = edit_->document();
    // An unmodified document is skipped only when the file exists; for a missing file the call
    // goes on, so saving an untouched new list creates it, and Encode makes empty text an empty
    // file.
    if (!document->isModified() && file_.Exists()) return true;
    // Reloading and cancelling both return false, so closeEvent keeps the window open after
    // either.
    if (file_.ChangedOnDisk() && !MayOverwriteOutsideChange()) return false;
    // The raw text, not toPlainText(), which turns U+00A0 into a space.
    const ListFile::SaveResult result = file_.Save(document->toRawText());
    // Unchanged counts as success: the file already holds these bytes, so only the flag is
    // cleared.
    switch (result.status) {
    case ListFile::Status::Saved:
    case ListFile::Status::Unchanged:
        document->setModified(false);
        return true;
    // Write failures go through diskfile::Replace, whose save file leaves the list as it was; that
    // is why the message can say the file is unchanged.
    case ListFile::Status::WriteFailed:
        QMessageBox::critical(
            this, kTitle,
            u"「%1」を保存できませんでした。ファイルは変更されていません。\n\n%2"_qs.arg(
                QFileInfo(file_.Path()).fileName(), result.error));
        return false;
    case ListFile::Status::Unencodable:
    case ListFile::Status::Undecodable:
        ShowRefusal(result);
        return false;
    }
    // Reached only for a status outside the listed values.
    return false;
}

bool EditorWindow::MayOverwriteOutsideChange() {
    const QString name = QFileInfo(file_.Path()).fileName();
    QMessageBox box(QMessageBox::Warning, kTitle,
                    u"「%1」は、開いた後にほかのプログラムで変更されています。\n"
                    u"上書きすると、その変更は失われます。"_qs.arg(name),
                    QMessageBox::NoButton, this);
    QPushButton* overwrite = box.addButton(u"上書き"_qs, QMessageBox::DestructiveRole);
    QPushButton* reload = box.addButton(u"読み直す"_qs, QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(u"キャンセル"_qs, QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Enter or Esc never overwrites the
    // outside change.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite) return true;
    // Reloading still abandons this save: the disk's text becomes the document, unmodified.
    if (box.clickedButton() == reload) ReloadFromDisk();
    return false;
}

void EditorWindow::ReloadFromDisk() {
    // Loaded into a separate ListFile, so that a failed read leaves file_ and the user's edited
    // text untouched.
    ListFile fresh(file_.Path());
    QString error;
    if (!fresh.Load(&error)) {
        QMessageBox::critical(this, kTitle,
                              u"「%1」を読み直せませんでした。\n\n%2"_qs.arg(
                                  QFileInfo(file_.Path()).fileName(), error));
        return;
    }
    // The new object carries the new stamp, so ChangedOnDisk stays false until the next outside
    // change.
    file_ = std::move(fresh);
    edit_->setPlainText(file_.Text());
    edit_->document()->setModified(false);
}

void EditorWindow::ShowRefusal(const ListFile::SaveResult& result) {
    QTextCursor cursor(edit_->document());
    // The selection spans the character's UTF-16 length, so a character beyond U+FFFF, two code
    // units, is selected whole; position is Encode's offset into the raw text.
    cursor.setPosition(result.position);
    cursor.setPosition(result.position + int(result.character.size()), QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
    edit_->ensureCursorVisible();

    // The code point too, for a character no installed font can draw.
    QString text =
        u"「%1」は Shift-JIS で保存できません (%2 行目、U+%3)。\n"_qs.arg(result.character)
            .arg(result.line)
            .arg(QString::number(result.character.toUcs4().value(0), 16)
                     .toUpper()
                     .rightJustified(4, u'0'));
    // Undecodable means the character is U+FFFD, which stands in the text for bytes that could not
    // be decoded.
    if (result.status == ListFile::Status::Undecodable)
        text += u"ファイルの中の Shift-JIS として読めないバイトは「%1」と表示されます。"
                u"行を変更しなければ元のバイトのまま保存されますが、変更した行ではそのバイトを"
                u"保存できません。"_qs.arg(result.character);
    text += u"この文字を消すか書き換えてから、もう一度保存してください。"_qs;
    QMessageBox::warning(this, kTitle, text);
}

bool EditorWindow::OfferUtf8Conversion() {
    // Data that is pure ASCII, or not well-formed UTF-8, stays read as code page 932 without a
    // question.
    if (!LooksLikeUtf8(file_.Data())) return false;
    const QString name = QFileInfo(file_.Path()).fileName();
    // Lines counted as the conversion will split them.
    const QString asUtf8 = QString::fromUtf8(file_.Data().data(), qsizetype(file_.Data().size()))
                               .replace(u"\r\n"_qs, u"\n"_qs)
                               .replace(u'\r', u'\n');
    QString text =
        u"「%1」は Shift-JIS ではなく UTF-8 で書かれているようです。"
        u"名乗板は名簿を Shift-JIS (行の終わりは CR LF) として読むので、このままでは名前が"
        u"文字化けし、行の終わりが LF だけの行はつながって一つの名前になります。\n\n"
        u"UTF-8 として読み直し、保存するときに Shift-JIS (CR LF) に変換しますか? "
        u"保存するまでファイルは変更されません。"_qs.arg(name);
    const std::vector<MissingCharacter> missing = CharactersCp932Lacks(asUtf8);
    if (!missing.empty()) {
        // Named with the code point too, for a character no installed font can draw.
        constexpr std::size_t kShown = 10;
        QStringList named;
        // The code point is hex, upper case and padded to four digits: é gives U+00E9, and a code
        // point past U+FFFF keeps all its digits.
        for (std::size_t i = 0; i < missing.size() && i < kShown; ++i) {
            const QString code = QString::number(missing[i].character.toUcs4().value(0), 16)
                                     .toUpper()
                                     .rightJustified(4, u'0');
            named
                << u"「%1」(U+%2、%3 行目)"_qs.arg(missing[i].character, code).arg(missing[i].line);
        }
        text += u"\n\n次の文字は Shift-JIS にないので、保存する前に消すか書き換えてください: "_qs +
                named.join(u"、"_qs);
        // With 13 missing characters, ten are named and the count 3 follows.
        if (missing.size() > kShown)
            text += u" ほか %1 文字"_qs.arg(qulonglong(missing.size() - kShown));
    }

    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(u"変換する"_qs);
    box.button(QMessageBox::No)->setText(u"変換しない"_qs);
    // Yes is the default, but Escape picks No, which leaves the file read as code page 932.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes) return false;

    // ReadAsUtf8 drops every line's own bytes, so the next save encodes each line anew with CR LF.
    file_.ReadAsUtf8();
    edit_->setPlainText(file_.Text());
    // The text is not what the file holds until it is saved.
    edit_->document()->setModified(true);
    return true;
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    // With nothing unsaved, the window closes without a question.
    if (!edit_->document()->isModified()) {
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Question, kTitle, u"変更を保存しますか?"_qs,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(u"保存"_qs);
    box.button(QMessageBox::Discard)->setText(u"保存しない"_qs);
    box.button(QMessageBox::Cancel)->setText(u"キャンセル"_qs);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    // Save runs only when chosen. A failed, refused or cancelled save ignores the event, which
    // keeps the window and its text.
    if (answer == QMessageBox::Discard || (answer == QMessageBox::Save && Save()))
        event->accept();
    else
        event->ignore();
}
