#include "TLabel.h"

#include "Hint.h"
#include "MulDiv.h"
#include "QtEdge.h"
#include "TPanel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The text as the label shows it: "&&" draws one "&", a single "&" nothing.
QString WithoutMnemonics(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown += text[i];
    }
    return shown;
}

} // namespace

TLabel::TLabel(QWidget* parent) : QLabel(parent), TControl(this), color_(clBtnFace) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (auto* panel = qobject_cast<TPanel*>(parent)) {
        color_ = panel->Color();
        connect(panel, &TPanel::ColorChanged, this, [this](TColor c) {
            if (!parentColor_ || c == color_) return;
            color_ = c;
            update();
        });
    }
    Font.OnChange = [this] { FontChanged(); };
    FontChanged();
}

void TLabel::SetCaption(const AnsiString& caption) {
    AnsiString c = UpToNul(caption);
    if (c == caption_) return;
    caption_ = std::move(c);
    // Windows draws CR LF, a lone CR and a lone LF each as one line break.
    QString t = ToQString(caption_);
    t.replace(u"\r\n"_qs, u"\n"_qs);
    t.replace(u'\r', u'\n');
    text_ = t;
    setText(WithoutMnemonics(t));
    AdjustSize();
    update();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    AdjustSize();
}

void TLabel::AdjustSize() {
    if (!autoSize_) return;
    // Measured when it is about to be seen: the settings dialog's labels cost nothing at
    // start-up.
    if (!isVisible()) {
        sizePending_ = true;
        return;
    }
    sizePending_ = false;
    QFontMetrics m(qfont_);
    QRect r = m.boundingRect(QRect(), Qt::TextShowMnemonic | Qt::TextExpandTabs, text_);
    resize(r.width(), m.height() * std::max<int>(1, text_.count(u'\n') + 1));
}

void TLabel::showEvent(QShowEvent* e) {
    QLabel::showEvent(e);
    if (sizePending_) AdjustSize();
}

void TLabel::SetFocusControl(TControl* control) { setBuddy(control ? control->Widget() : nullptr); }

void TLabel::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    parentColor_ = false;
    update();
}

void TLabel::SetVisible(bool v) {
    if (v == Visible()) return;
    setVisible(v);
    // A hidden label is not laid out; it takes its place again when it reappears.
    if (v)
        if (auto* panel = qobject_cast<TPanel*>(parentWidget())) panel->Realign();
}

void TLabel::ChangeScale(int m, int d) {
    if (!autoSize_) return TControl::ChangeScale(m, d);
    move(MulDiv(x(), m, d), MulDiv(y(), m, d));
}

void TLabel::FontChanged() {
    qfont_ = ToQFont(Font);
    AdjustSize();
    update();
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(color_));
    p.setFont(qfont_);
    p.setPen(ToQColor(Font.Color()));
    p.setClipRect(rect());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs,
               text_);
}

void TLabel::mousePressEvent(QMouseEvent* e) { click_.Press(e); }

void TLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (click_.Release(e, this) && OnClick) CallHandler([this] { OnClick(this); });
}

void TLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    HideHintNow();
}
