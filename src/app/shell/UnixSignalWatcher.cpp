/*
 * Carries Unix signals into the Qt event loop through a pipe. onSignal() writes the signal number
 * as one byte, the notifier wakes the loop, and readPipe() emits signalReceived() outside the
 * handler, where ordinary code may run.
 */
#include "app/shell/UnixSignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace brimlet {

namespace {

int pipeFDs[2] = {-1, -1};

void onSignal(int signal) {
    // write() may change errno, which the interrupted code could be about to read.
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(pipeFDs[1], &byte, 1);
    errno = saved;
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(std::initializer_list<int> signals, QObject* parent) : QObject(parent) {
    // The pipe is made once per process and shared by later watchers. Non-blocking ends keep the
    // handler from stalling on a full pipe and let readPipe() stop when it is empty.
    if (pipeFDs[0] < 0 && ::pipe2(pipeFDs, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(pipeFDs[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UnixSignalWatcher::readPipe);
    for (int signal : signals) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

UnixSignalWatcher::~UnixSignalWatcher() = default;

void UnixSignalWatcher::readPipe() {
    unsigned char byte = 0;
    while (::read(pipeFDs[0], &byte, 1) == 1) Q_EMIT signalReceived(byte);
}

}  // namespace brimlet
