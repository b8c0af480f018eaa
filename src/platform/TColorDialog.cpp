#include "TColorDialog.h"

#include "QtEdge.h"
#include "TaskModal.h"

#include <QColorDialog>
#include <QEvent>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Qt keeps the colour dialog's custom colours in its own settings file: it reads them at
// the first use and writes them whenever a colour dialog goes away after they were set.
// The program's custom colours last only as long as the program, so while a colour
// dialog exists Qt's user settings point where no file can be made. The program itself
// keeps no Qt settings, so their usual place is the one to go back to.
class QtSettingsAside {
public:
    QtSettingsAside() { Point(QStringLiteral("/dev/null")); }
    ~QtSettingsAside() {
        Point(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    QtSettingsAside(const QtSettingsAside&) = delete;
    QtSettingsAside& operator=(const QtSettingsAside&) = delete;

private:
    static void Point(const QString& path) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
    }
};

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
