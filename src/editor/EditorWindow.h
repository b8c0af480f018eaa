#pragma once

#include "ListFile.h"

#include <QMainWindow>

class QPlainTextEdit;

// The owner list editor's window: one plain-text edit, saving in code page 932, and a
// question before unsaved changes are dropped.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(ListFile file, QWidget* parent = nullptr);

    // True when the file holds the text afterwards. A document without changes is not
    // written again (a missing file is created).
    bool Save();

    // When the file reads as UTF-8 rather than code page 932, says so, names the
    // characters code page 932 lacks, and offers to take it as UTF-8. Taken, the text is
    // replaced and left unsaved, so nothing is written before the user saves. True when
    // the conversion was taken.
    bool OfferUtf8Conversion();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowRefusal(const ListFile::SaveResult& result);
    // The file was changed outside since it was read: true to write over it. The
    // user may instead take the file as it now is, or keep both as they are.
    bool MayOverwriteOutsideChange();
    void ReloadFromDisk();

    ListFile file_;
    QPlainTextEdit* edit_;
};
