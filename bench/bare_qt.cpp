// The floor of a Qt program: one window with one label showing the name in 64-pixel
// IPAPGothic. It ends shortly after its first paint (so that a watcher still finds its
// window when it looks); with --blink it stays and toggles the label's visibility every
// 500 ms instead, as the plate's blink timer does; with --stay it just stays.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>

namespace {

class Window : public QWidget {
public:
    explicit Window(bool stay) : stay_(stay) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!stay_ && !painted_) QTimer::singleShot(300, qApp, &QCoreApplication::quit);
        painted_ = true;
    }

private:
    bool stay_;
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // bench_bare_qt [--blink | --stay] [--at X,Y]
    bool blink = false, stay = false;
    int x = -1, y = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--blink") == 0) blink = true;
        if (std::strcmp(argv[i], "--stay") == 0) stay = true;
        if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc)
            std::sscanf(argv[++i], "%d,%d", &x, &y);
    }

    Window window(blink || stay);
    window.setWindowTitle(u"bench-bare-qt"_qs);
    window.resize(357, 105);
    if (x >= 0) window.move(x, y);
    auto* label = new QLabel(u"山田 太郎"_qs, &window);
    QFont font(u"IPAPGothic"_qs);
    font.setPixelSize(64);
    label->setFont(font);
    label->setGeometry(1, 1, 355, 70);

    QTimer timer;
    if (blink) {
        QObject::connect(&timer, &QTimer::timeout, label,
                         [label] { label->setVisible(!label->isVisible()); });
        timer.start(500);
    }
    window.show();
    return app.exec();
}
