/*
 * Plays logind's manager by exporting this object's slots on the system bus. Each granted Inhibit
 * makes a pipe: the caller receives the write end, and the read end stays in `inhibitors`, where
 * isHeld can see it hang up once the last write end is closed.
 */
#include "support/FakeLogind.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QTimer>

namespace brimlet::test {

namespace {
const QString path = QStringLiteral("/org/freedesktop/login1");
}

FakeLogind::FakeLogind()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("fake-logind"))) {
    registered_ =
        bus_.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
        bus_.registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLogind::~FakeLogind() {
    // The read ends are plain descriptors owned by this object, so they are closed by hand.
    for (auto& inhibitor : inhibitors)
        if (inhibitor.peerEnd >= 0) close(inhibitor.peerEnd);
    bus_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    bus_.unregisterObject(path);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
}

QDBusUnixFileDescriptor FakeLogind::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode) {
    // A refused call is not added to `inhibitors`, and the value returned after an error reply is
    // not sent.
    if (refuse) {
        sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("refused"));
        return {};
    }
    int fds[2];
    // Without O_CLOEXEC, a program started by the test could inherit the write end and make the
    // lock look held after the client let go.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    inhibitors.push_back({what, who, why, mode, fds[0]});
    // The reply holds its own copy of the write end; ours goes at once.
    QDBusUnixFileDescriptor handed(fds[1]);
    close(fds[1]);
    if (answerDelayMilliseconds <= 0) return handed;
    // Tells QtDBus to ignore the return value. The call is copied now because message() is only
    // valid inside the slot, and the captured `handed` keeps the write end open until the timer
    // replies.
    setDelayedReply(true);
    QDBusMessage call = message();
    QTimer::singleShot(answerDelayMilliseconds, this,
                       [this, call, handed] { bus_.send(call.createReply(QVariant::fromValue(handed))); });
    return {};
}

bool FakeLogind::isHeld(size_t index) const {
    // With a zero timeout, poll returns 0 when nothing has happened on the pipe, which means still
    // held. An index out of range throws from at().
    pollfd p{inhibitors.at(index).peerEnd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;  // POLLHUP once every write end is closed
}

void FakeLogind::sendPrepareForSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    bus_.send(signal);
}

}  // namespace brimlet::test
