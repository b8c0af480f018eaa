#include "TLabel.h"

#include "Cp932.h"
#include "Hint.h"
#include "MulDiv.h"
#include "QtEdge.h"
#include "TPanel.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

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

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// More than any screen shows of a label.
constexpr std::size_t kReadLines = 256;
constexpr std::size_t kReadColumns = 4096;

// At most `lines` lines of at most `columns` characters each, from the start of the
// caption; CR LF, a lone CR and a lone LF each end a line, as Windows draws them.
QString VisiblePart(const AnsiString& caption, std::size_t lines, std::size_t columns) {
    QString out;
    const std::size_t n = caption.size();
    std::size_t i = 0;
    for (std::size_t line = 0; line < lines; ++line) {
        if (line) out += u'\n';
        const std::size_t start = i;
        for (std::size_t chars = 0; i < n && !IsLineEnd(caption[i]) && chars < columns; ++chars) {
            const bool pair = cp932::IsLeadByte(static_cast<unsigned char>(caption[i])) &&
                              i + 1 < n && !IsLineEnd(caption[i + 1]);
            i += pair ? 2 : 1;
        }
        out += ToQString(caption.substr(start, i - start));
        // The rest of the line lies beyond the right edge.
        while (i < n && !IsLineEnd(caption[i])) {
            const void* end = std::memchr(caption.data() + i, '\r', n - i);
            const void* lf = std::memchr(caption.data() + i, '\n', n - i);
            const char* stop = caption.data() + n;
            if (end) stop = std::min(stop, static_cast<const char*>(end));
            if (lf) stop = std::min(stop, static_cast<const char*>(lf));
            i = static_cast<std::size_t>(stop - caption.data());
        }
        if (i >= n) break;
        i += (caption[i] == '\r' && i + 1 < n && caption[i + 1] == '\n') ? 2 : 1;
    }
    return out;
}

} // namespace

void TLabel::SetCaption(const AnsiString& caption) {
    AnsiString c = UpToNul(caption);
    if (c == caption_) return;
    caption_ = std::move(c);
    shownValid_ = false;
    // Assistive technology reads the QLabel side: the text as shown, bounded as the drawing
    // is, so that a name of any length costs no more than a screenful.
    setText(WithoutMnemonics(VisiblePart(caption_, kReadLines, kReadColumns)));
    AdjustSize();
    update();
}

QString TLabel::FullText() const {
    QString t = ToQString(caption_);
    t.replace(u"\r\n"_qs, u"\n"_qs);
    t.replace(u'\r', u'\n');
    return t;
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
    // Sized labels hold the dialog's own short texts.
    const QString text = FullText();
    QRect r = m.boundingRect(QRect(), Qt::TextShowMnemonic | Qt::TextExpandTabs, text);
    resize(r.width(), m.height() * std::max<int>(1, text.count(u'\n') + 1));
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
    qfont_ = ToDrawingQFont(Font);
    shownValid_ = false;
    AdjustSize();
    update();
}

void TLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(color_));
    p.setFont(qfont_);
    p.setPen(ToQColor(Font.Color()));
    p.setClipRect(rect());
    if (!shownValid_ || shownSize_ != size()) {
        // Every character that shows takes at least a pixel, every line its spacing.
        const QFontMetrics m(qfont_);
        shown_ = VisiblePart(caption_, std::size_t(height() / std::max(1, m.lineSpacing())) + 1,
                             std::size_t(width()) + 1);
        shownSize_ = size();
        shownValid_ = true;
    }
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs,
               shown_);
}

void TLabel::mousePressEvent(QMouseEvent* e) { click_.Press(e); }

void TLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (click_.Release(e, this) && OnClick) CallHandler([this] { OnClick(this); });
}

void TLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    HideHintNow();
}
