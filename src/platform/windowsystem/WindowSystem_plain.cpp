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

} // namespace

std::unique_ptr<WindowSystem> CreatePlainWindowSystem(bool entryWindow) {
    return std::make_unique<PlainWindowSystem>(entryWindow);
}
