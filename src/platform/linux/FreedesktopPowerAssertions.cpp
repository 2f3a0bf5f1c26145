#include "platform/linux/FreedesktopPowerAssertions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "platform/SystemLog.h"

namespace brimlet {

namespace {

const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Calls `message` and hands its reply to `done` on the main thread, once,
// also when the bus is missing or the call times out.
void callAsync(const QDBusConnection& bus, const QDBusMessage& message,
               std::function<void(const QDBusPendingCall&)> done) {
    QDBusPendingCall pending = bus.asyncCall(message, FreedesktopPowerAssertions::callTimeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* self) {
                         self->deleteLater();
                         done(*self);
                     });
}

}  // namespace

FreedesktopPowerAssertions::FreedesktopPowerAssertions() = default;

FreedesktopPowerAssertions::~FreedesktopPowerAssertions() {
    *alive_ = false;
    for (auto& [hold, held] : held_)
        if (held.kind == Kind::display) {
            QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                               QStringLiteral("UnInhibit"));
            call << held.cookie;
            QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
        }
}

void FreedesktopPowerAssertions::acquire(Kind kind, const std::string& reason, Reply reply) {
    if (kind == Kind::display)
        acquireDisplay(reason, std::move(reply));
    else
        acquireSystem(reason, std::move(reply));
}

void FreedesktopPowerAssertions::acquireDisplay(const std::string& reason, Reply reply) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        SystemLog::write("keep-awake: no session bus for the screen saver's inhibit");
        return reply(std::nullopt);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("BrimletBrimlet") << QString::fromStdString(reason);
    std::weak_ptr<bool> alive = alive_;
    callAsync(bus, call, [this, alive, reply = std::move(reply)](const QDBusPendingCall& pending) {
        QDBusPendingReply<uint32_t> answer = pending;
        if (auto living = alive.lock(); !living || !*living) return;
        if (answer.isError()) {
            SystemLog::write("keep-awake: the screen saver refused: " + answer.error().message().toStdString());
            return reply(std::nullopt);
        }
        Hold hold = nextHold_++;
        held_[hold] = Held{Kind::display, answer.value(), {}};
        reply(hold);
    });
}

void FreedesktopPowerAssertions::acquireSystem(const std::string& reason, Reply reply) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        SystemLog::write("keep-awake: no system bus for logind's inhibit");
        return reply(std::nullopt);
    }
    // "idle" only: blocking "sleep" would also stop the user's own suspend.
    QDBusMessage call =
        QDBusMessage::createMethodCall(logindService, logindPath, logindManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("BrimletBrimlet") << QString::fromStdString(reason)
         << QStringLiteral("block");
    std::weak_ptr<bool> alive = alive_;
    callAsync(bus, call, [this, alive, reply = std::move(reply)](const QDBusPendingCall& pending) {
        QDBusPendingReply<QDBusUnixFileDescriptor> answer = pending;
        if (auto living = alive.lock(); !living || !*living) return;
        if (answer.isError() || !answer.value().isValid()) {
            SystemLog::write("keep-awake: logind refused: " + answer.error().message().toStdString());
            return reply(std::nullopt);
        }
        Hold hold = nextHold_++;
        held_[hold] = Held{Kind::system, 0, answer.value()};
        reply(hold);
    });
}

void FreedesktopPowerAssertions::release(Hold hold) {
    auto found = held_.find(hold);
    if (found == held_.end()) return;
    if (found->second.kind == Kind::display) {
        QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                                           QStringLiteral("UnInhibit"));
        call << found->second.cookie;
        QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    }
    // A system hold ends when its descriptor closes, with the erased entry.
    held_.erase(found);
}

void FreedesktopPowerAssertions::setWakeHandler(std::function<void()> handler) {
    wake_ = std::move(handler);
    if (watchingSleep_) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    watchingSleep_ = bus.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
                                 SLOT(prepareForSleep(bool)));
}

void FreedesktopPowerAssertions::prepareForSleep(bool sleeping) {
    if (!sleeping && wake_) wake_();
}

}  // namespace brimlet
