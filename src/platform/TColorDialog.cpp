#include "TColorDialog.h"

#include "QtEdge.h"
#include "QtSettingsAside.h"
#include "TaskModal.h"

#include <QColorDialog>
#include <QEvent>

namespace {

// An undefined slot shows as white, as Qt shows a slot it never had.
QRgb SlotRgb(TColor c) {
    if (c == -1) return qRgb(255, 255, 255);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

bool TColorDialog::Execute() {
    TaskModalScope scope;
    QtSettingsAside aside;

    const int n = static_cast<int>(CustomColors.size());
    std::array<QRgb, 16> before{}, given{};
    for (int i = 0; i < n; ++i) {
        before[i] = QColorDialog::customColor(i).rgb();
        given[i] = SlotRgb(CustomColors[i]);
        QColorDialog::setCustomColor(i, QColor::fromRgb(given[i]));
    }

    QColorDialog dialog;
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(u"色の設定"_qs);
    dialog.setCurrentColor(ToQColor(ColorToRGB(Color)));
    PlaceStandardDialogOnShow(dialog);

    const bool ok = dialog.exec() == QDialog::Accepted;
    if (ok) {
        Color = FromQColor(dialog.selectedColor());
        for (int i = 0; i < n; ++i) {
            // A slot the user left alone keeps its value, an undefined one included.
            const QRgb now = QColorDialog::customColor(i).rgb();
            if (now != given[i]) CustomColors[i] = FromQColor(QColor::fromRgb(now));
        }
    } else {
        for (int i = 0; i < n; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(before[i]));
    }
    return ok;
}
