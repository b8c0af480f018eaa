#pragma once

#include <QProxyStyle>

// The program's timings and looks that differ from Qt's defaults: hints after 500 ms
// (at once right after another), a drop-down list that opens below its box.
class PlaqoStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};
