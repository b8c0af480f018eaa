/*
 * Offers one native window system, named "windows", with its creating function.
 */
#include "NativeWindowSystems.h"

std::span<const NativeWindowSystem> NativeWindowSystems() {
    static const NativeWindowSystem systems[] = {
        {u"windows", CreateWindowsWindowSystem},
    };
    return systems;
}
