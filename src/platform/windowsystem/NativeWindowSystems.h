#pragma once

#include "WindowSystem.h"

#include <span>

// A window system this build supports, by the Qt platform name it runs under.
struct NativeWindowSystem {
    const char16_t* platformName;
    std::unique_ptr<WindowSystem> (*create)();
};

// Those of this build; each platform's build lists its own.
std::span<const NativeWindowSystem> NativeWindowSystems();

// Where the application window cannot stand in (e.g. native Wayland), or where nothing is
// drawn at all (offscreen), with the entry window's part as the caller says.
std::unique_ptr<WindowSystem> CreatePlainWindowSystem(bool entryWindow);
std::unique_ptr<WindowSystem> CreateWaylandWindowSystem();
std::unique_ptr<WindowSystem> CreateX11WindowSystem();
std::unique_ptr<WindowSystem> CreateWindowsWindowSystem();

// Whether an X display can be opened, before Qt opens it.
bool X11DisplayReachable();
