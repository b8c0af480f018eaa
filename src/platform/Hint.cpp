#include "Hint.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

void HideHintNow() {
    if (!QToolTip::isVisible()) return;
    // The hint window is Qt's; it goes away when hidden and is made anew for the next hint.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"qtooltip_label"_qs && w->isVisible()) w->hide();
}
