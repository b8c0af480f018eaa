#pragma once

// The current user's registry keys, as the Windows tests look at and block them.
#ifdef _WIN32
#include <windows.h>

namespace userkeys {

inline bool Exists(const char* key) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

// Makes `key` volatile, so that no persistent key can be created under it, even by an
// administrator; false if it cannot.
inline bool MakeVolatile(const char* key) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &k, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

} // namespace userkeys
#endif
