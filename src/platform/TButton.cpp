/*
 * A push button whose clicks run OnClick, if set, through CallHandler, so thrown exceptions reach
 * the error box.
 */
#include "TButton.h"

#include "QtEdge.h"

TButton::TButton(QWidget* parent, const AnsiString& caption)
    : QPushButton(ToQString(caption), parent), TControl(this) {
    setAutoDefault(true);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        if (OnClick) CallHandler([this] { OnClick(this); });
    });
}
