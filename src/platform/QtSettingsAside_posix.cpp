#include "QtSettingsAside.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

void PointQtSettings(const QString& path) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace

// Qt's settings are a file: it points where no file can be made. The program itself
// keeps no Qt settings, so their usual place is the one to go back to.
QtSettingsAside::QtSettingsAside() { PointQtSettings(QStringLiteral("/dev/null")); }

QtSettingsAside::~QtSettingsAside() {
    PointQtSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
