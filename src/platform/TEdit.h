#pragma once

#include "AnsiString.h"
#include "MadeAfterFirstPaint.h"
#include "TControl.h"
#include "TFont.h"

#include <QLineEdit>
#include <QString>

// A one-line edit field whose text is code page 932; a character that code page 932
// cannot hold is refused as it is typed. The field itself is made when it is first shown
// or once the plate has been drawn; until then this control keeps its text.
class TEdit : public QWidget, public TControl, public MadeAfterFirstPaint {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);

    AnsiString Text() const;
    void SetText(const AnsiString& text);
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool v);
    void SetFont(const TFont& font);
    void SetAccessibleName(const AnsiString& name);
    // The edit field, made now if it was not yet.
    QLineEdit* Field();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void Make() override;

    QLineEdit* field_ = nullptr;
    // Until the field is made.
    QString text_;
    QString accessibleName_;
};
