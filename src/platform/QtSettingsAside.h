#pragma once

#include <QVariant>
#include <array>

// Qt keeps the colour dialog's custom colours in user settings of its own: it reads them
// at the first use and writes them whenever a colour dialog goes away after they were
// set. The program's custom colours last only as long as the program, so while this
// object lives a colour dialog may come and go and Qt's user settings are left as they
// were.
class QtSettingsAside {
public:
    QtSettingsAside();
    ~QtSettingsAside();
    QtSettingsAside(const QtSettingsAside&) = delete;
    QtSettingsAside& operator=(const QtSettingsAside&) = delete;

private:
    // Where Qt's settings are a registry key that Qt programs share: whether it was there
    // and the custom colours it held before.
    bool keyExisted_ = false;
    std::array<QVariant, 16> before_;
};
