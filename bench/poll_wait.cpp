// The way not to wait for a child: a loop that processes pending events and asks the
// process for its state between them. Shown beside the plate's wait for its editor.
//
//   bench_poll_wait SECONDS     (waits for "sleep SECONDS")
#include <QApplication>
#include <QProcess>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(u"bench-poll-wait"_qs);
    window.resize(200, 50);
    // Out of the way of the plate, which sits at the top left.
    window.move(800, 800);
    window.show();

    QProcess child;
    child.start(u"sleep"_qs, {QString::fromLocal8Bit(argc > 1 ? argv[1] : "10")});
    child.waitForStarted(-1);
    while (child.state() != QProcess::NotRunning) QApplication::processEvents();
    return 0;
}
