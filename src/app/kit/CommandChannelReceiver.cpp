/*
 * Drives an IPC listener from the Qt event loop. Read readiness, write readiness and a single-shot
 * timer all lead to the same dispatch, which lets the listener work and then sets the write
 * notifier and timer from what it now reports. Once the connection is lost, all three are switched
 * off and not rearmed.
 */
#include "app/kit/CommandChannelReceiver.h"

#include <poll.h>

#include <QSocketNotifier>
#include <cstdint>

namespace brimlet {

CommandChannelReceiver::CommandChannelReceiver(BrimletIPC::Listener::Handler handler, QObject* parent)
    : CommandChannelReceiver(BrimletIPC::Listener::connect(std::move(handler)), parent) {}

CommandChannelReceiver::CommandChannelReceiver(std::unique_ptr<BrimletIPC::Listener> listener, QObject* parent)
    : QObject(parent), listener_(std::move(listener)) {
    // The notifiers stay null in this case; dispatch checks the same pointer before it touches
    // them.
    if (!listener_) return;
    readNotifier_ = std::make_unique<QSocketNotifier>(listener_->fd(), QSocketNotifier::Read);
    writeNotifier_ = std::make_unique<QSocketNotifier>(listener_->fd(), QSocketNotifier::Write);
    // A socket is writable most of the time, so this notifier would fire without pause; rearm
    // enables it while the listener asks for POLLOUT.
    writeNotifier_->setEnabled(false);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &CommandChannelReceiver::dispatch);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &CommandChannelReceiver::dispatch);
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, &CommandChannelReceiver::dispatch);
    // Whatever arrived before the notifiers existed.
    QTimer::singleShot(0, this, &CommandChannelReceiver::dispatch);
}

CommandChannelReceiver::~CommandChannelReceiver() = default;

void CommandChannelReceiver::dispatch() {
    if (!listener_) return;
    listener_->dispatch();
    if (!listener_->isConnected()) {
        // The bus has gone: stop watching a socket that stays readable at its end.
        readNotifier_->setEnabled(false);
        writeNotifier_->setEnabled(false);
        timeout_.stop();
        return;
    }
    rearm();
}

void CommandChannelReceiver::rearm() {
    writeNotifier_->setEnabled((listener_->events() & POLLOUT) != 0);
    uint64_t micros = listener_->timeoutMicros();
    // The largest value stands for no deadline at all.
    if (micros == UINT64_MAX) {
        timeout_.stop();
        return;
    }
    // Rounded up, so the deadline has passed when the timer fires.
    uint64_t milliseconds = (micros + 999) / 1000;
    // 1500 microseconds become 2 ms. The cap of 24 hours keeps the value within an int; a longer
    // wait wakes early and is armed again.
    timeout_.start(static_cast<int>(std::min<uint64_t>(milliseconds, 24ull * 3600 * 1000)));
}

}  // namespace brimlet
