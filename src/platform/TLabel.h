#pragma once

#include "AnsiString.h"
#include "TColor.h"
#include "TControl.h"
#include "TFont.h"

#include <QFont>
#include <QLabel>

class TPanel;

// An opaque label: fills its rectangle with its colour, then draws its text at the top
// left, not wrapped, line breaks starting new lines, tabs expanded, "&" marking the
// mnemonic. Its colour follows the parent panel until it is given one of its own. It draws
// itself; its QLabel side holds the text as shown, for assistive technology, and the
// control it labels.
class TLabel : public QLabel, public TControl {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent);

    // Sized to its text, keeping its left and top.
    void SetAutoSize(bool on);

    AnsiString Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    TColor Color() const { return color_; }
    // A colour different from the present one becomes the label's own for good.
    void SetColor(TColor c);
    bool ParentColor() const { return parentColor_; }

    TFont Font;

    bool Visible() const { return !isHidden(); }
    void SetVisible(bool v);

    // The control this label names, for assistive technology.
    void SetFocusControl(TControl* control);

    TNotifyEvent OnClick;

    // A label sized to its text only moves: its scaled font sizes it.
    void ChangeScale(int m, int d) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent*) override {}
    void leaveEvent(QEvent* e) override;

private:
    void FontChanged();
    // The caption as drawn: every line, line ends as '\n'.
    QString FullText() const;

    AnsiString caption_;
    // What can be seen of the caption at the size it was made for: a name of any length
    // is kept whole, but only what fits in the label is laid out.
    QString shown_;
    QSize shownSize_;
    bool shownValid_ = false;
    TColor color_;
    bool parentColor_ = true;
    ClickTracker click_;
    bool autoSize_ = false;
    bool sizePending_ = false;
    QFont qfont_;

    void AdjustSize();
};
