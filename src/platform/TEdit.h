#pragma once

#include "AnsiString.h"
#include "LayoutFont.h"
#include "TControl.h"
#include "TFont.h"

#include <QLineEdit>

// A one-line edit field whose text is code page 932; a character that code page 932
// cannot hold is refused as it is typed.
class TEdit : public QLineEdit, public TControl {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool v);
    void SetFont(const TFont& font);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    // The scope is held while Qt's edit field is made (see LayoutFontScope).
    TEdit(QWidget* parent, LayoutFontScope&& layout);
};
