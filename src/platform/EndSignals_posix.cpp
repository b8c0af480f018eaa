#include "EndSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int wakeUp[2] = {-1, -1};
// Which of them the program took over; one ignored from the start (nohup) stays ignored.
bool watched[3] = {};

// Only async-signal-safe calls: the default action goes back in for every one of the
// signals, so the next one ends the process; the event loop learns of this one through
// the pipe.
void OnEndSignal(int) {
    const int saved = errno;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int i = 0; i < 3; ++i)
        if (watched[i]) sigaction(kEndSignals[i], &dfl, nullptr);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeUp[1], &byte, 1);
    errno = saved;
}

} // namespace

void WatchEndSignals(QObject* context, std::function<void()> onEnd) {
    if (wakeUp[0] >= 0) return;
    if (pipe(wakeUp) != 0) return;
    for (int fd : wakeUp) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, onEnd = std::move(onEnd)] {
                         char buffer[16];
                         while (read(wakeUp[0], buffer, sizeof buffer) > 0) {
                         }
                         notifier->setEnabled(false);
                         onEnd();
                     });
    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kEndSignals) sigaddset(&sa.sa_mask, s);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        struct sigaction old {};
        if (sigaction(kEndSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        watched[i] = true;
        sigaction(kEndSignals[i], &sa, nullptr);
    }
}
