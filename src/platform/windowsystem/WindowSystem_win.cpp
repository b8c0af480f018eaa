#include "NativeWindowSystems.h"

#include <QWidget>

namespace {

class WindowsWindowSystem : public WindowSystem {
public:
    bool HasEntryWindow() const override { return true; }
    // A window owned by another top-level window has no taskbar button of its own.
    void SkipTaskbar(QWidget*) override {}
    // The application window is shown without size.
    void MakeInvisible(QWidget* window) override { window->resize(0, 0); }
};

} // namespace

std::unique_ptr<WindowSystem> CreateWindowsWindowSystem() {
    return std::make_unique<WindowsWindowSystem>();
}
