/*
 * Gives the starter's show request, or SW_SHOWDEFAULT when none was passed.
 */
#include "StartupInfo.h"

#include <windows.h>

int StartupShowCommand() {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    GetStartupInfoA(&si);
    return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
}
