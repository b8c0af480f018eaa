#pragma once

#include "AnsiString.h"
#include "MadeAfterFirstPaint.h"
#include "TControl.h"

#include <QComboBox>
#include <vector>

class ByteListModel;

// An editable drop-down list of code page 932 lines, unsorted, in the order added.
// The edit text is kept as bytes: a line picked from the list keeps its exact bytes,
// typed text is encoded, and clearing the list leaves the edit text alone. The edit field
// and the list's view are made when the box is first shown or once the plate has been
// drawn; until then the box keeps the lines and the edit text.
class TComboBox : public QComboBox, public TControl, public MadeAfterFirstPaint {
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

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Make() override;
    void ShowText();

    ByteListModel* model_;
    AnsiString text_;
};
