#include "QtSettingsAside.h"

#include <QSettings>
#include <windows.h>

namespace {

// Qt's settings are the registry, which no path redirects: what Qt writes there is
// taken back afterwards.
constexpr const char* kQtKey = "Software\\QtProject";

bool QtKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kQtKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

QString CustomColorName(std::size_t i) {
    return QStringLiteral("Qt/customColors/") + QString::number(i);
}

} // namespace

QtSettingsAside::QtSettingsAside() : keyExisted_(QtKeyExists()) {
    if (!keyExisted_) return;
    const QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    for (std::size_t i = 0; i < before_.size(); ++i) before_[i] = qt.value(CustomColorName(i));
}

QtSettingsAside::~QtSettingsAside() {
    if (!keyExisted_) {
        RegDeleteTreeA(HKEY_CURRENT_USER, kQtKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kQtKey);
        return;
    }
    // Another Qt program's custom colours stay as it left them.
    QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    for (std::size_t i = 0; i < before_.size(); ++i) {
        if (before_[i].isValid())
            qt.setValue(CustomColorName(i), before_[i]);
        else
            qt.remove(CustomColorName(i));
    }
}
