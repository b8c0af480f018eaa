#pragma once

#include "TColor.h"
#include "TControl.h"

#include <QWidget>

// A panel: a 1-pixel raised bevel around an area filled with its colour. Its aligned
// children are laid out inside the bevel. Children that follow its colour are told
// whenever it changes.
class TPanel : public QWidget, public TControl {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);

    TColor Color() const { return color_; }
    void SetColor(TColor c);

    TNotifyEvent OnClick;

    // Lays out the aligned children again (a child became visible or changed size).
    void Realign();

signals:
    void ColorChanged(TColor color);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}

private:
    TColor color_ = clBtnFace;
    ClickTracker click_;
};
