#include "TEdit.h"

#include "Cp932Validator.h"
#include "Hint.h"
#include "QtEdge.h"

#include <QFocusEvent>
#include <QTimer>

TEdit::TEdit(QWidget* parent) : TEdit(parent, LayoutFontScope(parent)) {}

TEdit::TEdit(QWidget* parent, LayoutFontScope&& layout) : QLineEdit(parent), TControl(this) {
    layout.End();
    setValidator(new Cp932Validator(this));
    setFocusPolicy(Qt::StrongFocus);
}

void TEdit::SetFont(const TFont& font) { setFont(ToDrawingQFont(font)); }

void TEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // The whole text is selected when the field is entered other than by a click.
    if (e->reason() != Qt::MouseFocusReason) QTimer::singleShot(0, this, [this] { selectAll(); });
}

void TEdit::SetVisible(bool v) {
    // Hidden while it is the window's focused control: the window itself takes the focus.
    if (!v && window()->focusWidget() == this) window()->setFocus();
    setVisible(v);
}

void TEdit::leaveEvent(QEvent* e) {
    QLineEdit::leaveEvent(e);
    HideHintNow();
}
