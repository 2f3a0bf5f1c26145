#include "app/shell/InstanceGuard.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

namespace brimlet {

InstanceGuard::InstanceGuard(QObject* parent) : QObject(parent) {}

InstanceGuard::~InstanceGuard() {
    if (pending_.valid()) pending_.wait();
    if (!claimed_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    bus.unregisterService(QString::fromLatin1(busName));
}

InstanceGuard::Claim InstanceGuard::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return Claim::noBus;
    auto reply =
        bus.interface()->registerService(QString::fromLatin1(busName), QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return Claim::heldElsewhere;
    claimed_ = true;
    bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportScriptableSlots);
    return Claim::claimed;
}

std::future<InstanceGuard::Claim> InstanceGuard::claimAhead(std::future<InstanceGuard*> guard) {
    return std::async(std::launch::async, [guard = std::move(guard)]() mutable {
        // The connection (authentication, hello) needs no guard: it is made
        // while the rest of the start goes on.
        (void)QDBusConnection::sessionBus().isConnected();
        Claim answer = guard.get()->claim();
        // The services watch logind and GeoClue on the system bus: its
        // connection is made here too, while they are built.
        if (answer != Claim::heldElsewhere) QDBusConnection::systemBus();
        return answer;
    });
}

void InstanceGuard::beginClaim(std::future<Claim> ahead) { pending_ = std::move(ahead); }

InstanceGuard::Claim InstanceGuard::claimed() {
    if (!pending_.valid()) return claim();
    return pending_.get();
}

bool InstanceGuard::askRunningInstanceToReopen() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(busName), QString::fromLatin1(objectPath),
                                       QStringLiteral("app.brimletbrimlet.Application"), QStringLiteral("Reopen"));
    call.setAutoStartService(false);
    QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void InstanceGuard::Reopen() {
    // Answered at once; the window opens on the next turn of the loop.
    QTimer::singleShot(0, this, [this] {
        if (onReopen) onReopen();
    });
}

}  // namespace brimlet
