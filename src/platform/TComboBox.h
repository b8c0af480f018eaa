#pragma once

#include "AnsiString.h"
#include "TControl.h"

#include <QComboBox>
#include <vector>

class ByteListModel;

// An editable drop-down list of code page 932 lines, unsorted, in the order added.
// The edit text is kept as bytes: a line picked from the list keeps its exact bytes,
// typed text is encoded, and clearing the list leaves the edit text alone.
class TComboBox : public QComboBox, public TControl {
    Q_OBJECT
public:
    explicit TComboBox(QWidget* parent);
    ~TComboBox() override;

    // The list (Items).
    void Clear();
    // Appends at the end; EOutOfResources "行を挿入できません" when no line can be added.
    void Add(const AnsiString& line);
    int Count() const;
    AnsiString Item(int index) const;

    // The edit text, up to its first NUL.
    AnsiString Text() const { return text_; }
    void SetText(const AnsiString& text);

    void showPopup() override;
    void hidePopup() override;

private:
    void ShowText();

    ByteListModel* model_;
    AnsiString text_;
};
