#include "TEdit.h"

#include "Cp932Validator.h"
#include "Hint.h"
#include "QtEdge.h"

#include <QFocusEvent>
#include <QTimer>

namespace {

// Qt's edit field, which holds no more characters than this unless told otherwise.
constexpr int kMaxLength = 32767;

class SelectingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override {
        QLineEdit::focusInEvent(e);
        // The whole text is selected when the field is entered other than by a click.
        if (e->reason() != Qt::MouseFocusReason)
            QTimer::singleShot(0, this, [this] { selectAll(); });
    }
};

} // namespace

TEdit::TEdit(QWidget* parent) : QWidget(parent), TControl(this) {}

void TEdit::Make() {
    field_ = new SelectingLineEdit(this);
    field_->setMaxLength(kMaxLength);
    field_->setValidator(new Cp932Validator(field_));
    field_->setFocusPolicy(Qt::StrongFocus);
    field_->setAccessibleName(accessibleName_);
    field_->setText(text_);
    text_.clear();
    field_->setGeometry(rect());
    setFocusProxy(field_);
    if (isVisible()) field_->show();
}

QLineEdit* TEdit::Field() {
    MakeNow();
    return field_;
}

AnsiString TEdit::Text() const {
    AnsiString bytes;
    FromQString(field_ ? field_->text() : text_, bytes);
    return bytes;
}

void TEdit::SetText(const AnsiString& t) {
    if (field_)
        field_->setText(ToQString(t));
    else
        text_ = ToQString(t).left(kMaxLength);
}

void TEdit::SetFont(const TFont& font) { setFont(ToDrawingQFont(font)); }

void TEdit::SetAccessibleName(const AnsiString& name) {
    accessibleName_ = ToQString(name);
    if (field_) field_->setAccessibleName(accessibleName_);
}

void TEdit::SetVisible(bool v) {
    // Hidden while it is the window's focused control: the window itself takes the focus.
    if (!v && field_ && window()->focusWidget() == field_) window()->setFocus();
    setVisible(v);
}

void TEdit::showEvent(QShowEvent* e) {
    MakeNow();
    QWidget::showEvent(e);
}

void TEdit::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (field_) field_->setGeometry(rect());
}

void TEdit::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    HideHintNow();
}
