/*
 * Offers one native window system, named "xcb", with its creating function.
 */
#include "NativeWindowSystems.h"

std::span<const NativeWindowSystem> NativeWindowSystems() {
    static const NativeWindowSystem systems[] = {
        {u"xcb", CreateX11WindowSystem},
    };
    return systems;
}
