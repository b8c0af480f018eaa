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

// A key Qt made is taken away again only as far as nothing else was put in it meanwhile,
// such as another Qt program's own settings.
void DeleteKeyIfEmpty(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD subkeys = 1, values = 1;
    const bool known =
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(key);
    if (known && subkeys == 0 && values == 0) RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

} // namespace

QtSettingsAside::QtSettingsAside() : keyExisted_(QtKeyExists()) {
    if (!keyExisted_) return;
    const QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
    for (std::size_t i = 0; i < before_.size(); ++i) before_[i] = qt.value(CustomColorName(i));
}

QtSettingsAside::~QtSettingsAside() {
    {
        // Another Qt program's custom colours stay as it left them.
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        for (std::size_t i = 0; i < before_.size(); ++i) {
            if (before_[i].isValid())
                qt.setValue(CustomColorName(i), before_[i]);
            else
                qt.remove(CustomColorName(i));
        }
    }
    if (keyExisted_) return;
    for (const char* path : {"Software\\QtProject\\OrganizationDefaults\\Qt\\customColors",
                             "Software\\QtProject\\OrganizationDefaults\\Qt",
                             "Software\\QtProject\\OrganizationDefaults", kQtKey})
        DeleteKeyIfEmpty(path);
}
