/*
 * Keeps the display or the system awake through D-Bus inhibitors, and reports when the machine
 * wakes. A display request walks the inhibitor table until one service accepts; a system request
 * asks logind alone. Either way the answer arrives asynchronously, is stored under a new hold
 * number in the shared map, and that number goes to the caller, who later passes it to release.
 * Pending answers check a shared liveness flag before they touch the object. The wake handler is
 * separate: setting it schedules one subscription to logind's sleep signal.
 */
#include "platform/linux/FreedesktopPowerAssertions.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QTimer>
#include <array>

#include "platform/SystemLog.h"

namespace brimlet {

namespace {

// Who can hold the display awake, in the order asked: the common screen-saver
// interface (GNOME, KDE), the desktops that answer only their own name (XFCE,
// MATE), then the desktop portal, which every desktop with portals offers.
struct DisplayInhibitor {
    QString service;
    QString path;
    QString interface;
    // Decides three things together: the arguments of Inhibit, the type of its answer (an object
    // path, not a number) and the way the hold is released.
    bool portal = false;
};

// Built on first use. Each display hold stores its index into this table, so the order must stay
// fixed while holds exist.
const std::array<DisplayInhibitor, 4>& displayInhibitors() {
    static const std::array<DisplayInhibitor, 4> all{{
        {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
         QStringLiteral("org.freedesktop.ScreenSaver")},
        {QStringLiteral("org.xfce.ScreenSaver"), QStringLiteral("/org/xfce/ScreenSaver"),
         QStringLiteral("org.xfce.ScreenSaver")},
        {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver"),
         QStringLiteral("org.mate.ScreenSaver")},
        {QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
         QStringLiteral("org.freedesktop.portal.Inhibit"), true},
    }};
    return all;
}

// The portal's flag for "the session going idle".
constexpr uint32_t portalInhibitIdle = 8;

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");

// Calls `message` and hands its reply to `done` on the main thread, once,
// also when the bus is missing or the call times out.
void callAsync(const QDBusConnection& bus, const QDBusMessage& message,
               std::function<void(const QDBusPendingCall&)> done) {
    QDBusPendingCall pending = bus.asyncCall(message, FreedesktopPowerAssertions::callTimeoutMilliseconds);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    // The watcher is its own context object, so the connection lasts exactly as long as it does.
    // It is deleted later, not at once, because this runs inside its own signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* self) {
                         self->deleteLater();
                         done(*self);
                     });
}

}  // namespace

FreedesktopPowerAssertions::FreedesktopPowerAssertions() = default;

// The flag falls first, so an answer that arrives from here on does nothing. Display holds need an
// explicit call to end; system holds end as the map is destroyed and their descriptors close.
FreedesktopPowerAssertions::~FreedesktopPowerAssertions() {
    *alive_ = false;
    for (auto& [hold, held] : held_)
        if (held.kind == Kind::display) releaseDisplay(held);
}

void FreedesktopPowerAssertions::acquire(Kind kind, const std::string& reason, Reply reply) {
    if (kind == Kind::display)
        acquireDisplay(reason, std::move(reply));
    else
        acquireSystem(reason, std::move(reply));
}

// Tries one inhibitor and, from the answer, calls itself with the next index. If all four refuse,
// the indexes run 0, 1, 2, 3, and the call with 4 ends the chain with an empty reply. Silent
// services cost a full timeout each, so four of them take about 12 seconds.
void FreedesktopPowerAssertions::acquireDisplay(const std::string& reason, Reply reply, size_t inhibitor) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        SystemLog::write("keep-awake: no session bus for the screen saver's inhibit");
        // This reply runs before acquire returns, unlike those that come from the bus, so callers
        // must be ready for both.
        return reply(std::nullopt);
    }
    if (inhibitor >= displayInhibitors().size()) {
        SystemLog::write("keep-awake: no screen saver nor portal took the display inhibit");
        return reply(std::nullopt);
    }
    const DisplayInhibitor& to = displayInhibitors()[inhibitor];
    QDBusMessage call = QDBusMessage::createMethodCall(to.service, to.path, to.interface, QStringLiteral("Inhibit"));
    if (to.portal)
        call << QString() << portalInhibitIdle
             << QVariantMap{{QStringLiteral("reason"), QString::fromStdString(reason)}};
    else
        call << QStringLiteral("BrimletBrimlet") << QString::fromStdString(reason);
    std::weak_ptr<bool> alive = alive_;
    callAsync(bus, call, [this, alive, reason, inhibitor, reply = std::move(reply)](const QDBusPendingCall& pending) {
        // Must come before any use of a member: `this` may be gone by now, while the flag is
        // reached through its own weak pointer. In that case `reply` is not called at all.
        if (auto living = alive.lock(); !living || !*living) return;
        const DisplayInhibitor& to = displayInhibitors()[inhibitor];
        QDBusMessage answer = pending.reply();
        // A missing service, a refusal and a timeout all come back as an error message, so this
        // one test covers them.
        bool answered = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty();
        // Only one of cookie and request gets filled, the one releaseDisplay will read for this
        // inhibitor.
        Held held{Kind::display, inhibitor, 0, {}, {}};
        if (answered && to.portal && answer.arguments()[0].canConvert<QDBusObjectPath>())
            held.request = qvariant_cast<QDBusObjectPath>(answer.arguments()[0]).path();
        else if (answered && !to.portal && answer.arguments()[0].canConvert<uint32_t>())
            held.cookie = answer.arguments()[0].toUInt();
        else
            answered = false;
        if (!answered) {
            SystemLog::write("keep-awake: " + to.service.toStdString() +
                             " did not take the inhibit: " + answer.errorMessage().toStdString());
            return acquireDisplay(reason, reply, inhibitor + 1);
        }
        // Numbers start at 1 and are not reused. The entry is stored before the reply, so the
        // callback may already release the hold.
        Hold hold = nextHold_++;
        held_[hold] = std::move(held);
        reply(hold);
    });
}

void FreedesktopPowerAssertions::releaseDisplay(const Held& held) {
    const DisplayInhibitor& from = displayInhibitors()[held.inhibitor];
    QDBusMessage call;
    if (from.portal) {
        // A portal inhibit ends when its request object is closed.
        call = QDBusMessage::createMethodCall(from.service, held.request, QStringLiteral("org.freedesktop.portal.Request"),
                                              QStringLiteral("Close"));
    } else {
        call = QDBusMessage::createMethodCall(from.service, from.path, from.interface, QStringLiteral("UnInhibit"));
        call << held.cookie;
    }
    // Sent without waiting for an answer, so releasing never stalls the caller, also during
    // destruction.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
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
    // logind's Inhibit takes what, who, why and mode, in this order.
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
        // The map's copy of the descriptor keeps the inhibitor alive after `answer` goes out of
        // scope.
        held_[hold] = Held{Kind::system, 0, 0, {}, answer.value()};
        reply(hold);
    });
}

// An unknown or already released number is ignored, so releasing twice does no harm.
void FreedesktopPowerAssertions::release(Hold hold) {
    auto found = held_.find(hold);
    if (found == held_.end()) return;
    if (found->second.kind == Kind::display) releaseDisplay(found->second);
    // A system hold ends when its descriptor closes, with the erased entry.
    held_.erase(found);
}

// A later call only swaps the handler; the subscription is made once and reads whichever handler
// is current.
void FreedesktopPowerAssertions::setWakeHandler(std::function<void()> handler) {
    wake_ = std::move(handler);
    if (watchingSleep_ || sleepWatchPending_) return;
    // The system bus is a connection of its own, with round trips: its watch
    // starts on the next turn, so the start that sets the handler does not
    // wait for them.
    sleepWatchPending_ = true;
    // With `this` as context the timer is dropped if the object is destroyed first.
    QTimer::singleShot(0, this, [this] { watchSleep(); });
}

// The handler may have been cleared since the timer was set. Returning here, or failing to
// connect, leaves both flags false, so the next setWakeHandler tries again.
void FreedesktopPowerAssertions::watchSleep() {
    sleepWatchPending_ = false;
    if (watchingSleep_ || !wake_) return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    watchingSleep_ = bus.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
                                 SLOT(prepareForSleep(bool)));
}

// logind sends true before the machine sleeps and false after it resumes; only the second is a
// wake.
void FreedesktopPowerAssertions::prepareForSleep(bool sleeping) {
    if (!sleeping && wake_) wake_();
}

}  // namespace brimlet
