/*
 * Show keeps the chosen font and colour and asks for a repaint; paintEvent then draws the sample
 * text with them, centred on one line within the widget.
 */
#include "FontSample.h"

#include <QPainter>

namespace {

const QString kSampleText = u"AaBbｱｧあア亜"_qs;

} // namespace

FontSample::FontSample(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 56); }

void FontSample::Show(const QFont& font, const QColor& color) {
    font_ = font;
    color_ = color;
    update();
}

void FontSample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setClipRect(rect());
    p.setFont(font_);
    p.setPen(color_);
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, kSampleText);
}
