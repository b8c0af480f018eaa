/*
 * Fills the panel with its colour inside a one-pixel raised bevel, and lays out its aligned
 * children inside that bevel on each resize or Realign call. A colour change repaints the panel
 * and emits ColorChanged, so that child labels still following the panel take the new colour.
 */
#include "TPanel.h"

#include "QtEdge.h"
#include "TForm.h"

#include <QMouseEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : QWidget(parent), TControl(this) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    update();
    emit ColorChanged(c);
}

// Inset one pixel on each side, so that aligned children never cover the bevel.
void TPanel::Realign() { TForm::AlignControls(this, rect().adjusted(1, 1, -1, -1)); }

void TPanel::resizeEvent(QResizeEvent*) { Realign(); }

void TPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(color_));
    // Raised bevel: highlight on the top and left edges, shadow on the bottom and right.
    p.setPen(ToQColor(clBtnHighlight));
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(ToQColor(clBtnShadow));
    // The shadow lines run the full edge, so the bottom-left and top-right corner pixels are drawn
    // in shadow.
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void TPanel::mousePressEvent(QMouseEvent* e) { click_.Press(e); }

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (click_.Release(e, this) && OnClick) CallHandler([this] { OnClick(this); });
}
