#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// The font chooser's sample box: the sample text in the current choice, centred and
// clipped.
class FontSample : public QWidget {
    Q_OBJECT
public:
    explicit FontSample(QWidget* parent);

    void Show(const QFont& font, const QColor& color);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont font_;
    QColor color_;
};
