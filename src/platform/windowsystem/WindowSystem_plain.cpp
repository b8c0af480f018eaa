#include "NativeWindowSystems.h"

#include <QWidget>

namespace {

class PlainWindowSystem : public WindowSystem {
public:
    explicit PlainWindowSystem(bool entryWindow) : entryWindow_(entryWindow) {}

    bool HasEntryWindow() const override { return entryWindow_; }
    // Nothing is asked of the window manager: each window keeps its own entry.
    void SkipTaskbar(QWidget*) override {}
    void MakeInvisible(QWidget*) override {}

private:
    bool entryWindow_;
};

// Qt draws the frame itself on Wayland, and the compositor places the windows without
// telling where: the client area's size is the window's, and its place the one last set, so
// that bounds read and written back unchanged stay the same.
class WaylandWindowSystem : public PlainWindowSystem {
public:
    WaylandWindowSystem() : PlainWindowSystem(false) {}

    QMargins Frame(const QWidget*) const override { return {}; }
    QPoint OuterPosition(const QWidget*) const override { return {}; }
    bool ReportsPosition() const override { return false; }
};

} // namespace

std::unique_ptr<WindowSystem> CreatePlainWindowSystem(bool entryWindow) {
    return std::make_unique<PlainWindowSystem>(entryWindow);
}

std::unique_ptr<WindowSystem> CreateWaylandWindowSystem() {
    return std::make_unique<WaylandWindowSystem>();
}
