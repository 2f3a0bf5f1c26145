/*
 * Answers inhibit and release calls on the session bus from inside the test process, keeping the
 * open holds and the released numbers for the test to read. A call enters at handleMessage, which
 * counts an Inhibit and passes it to answer, at once or from a timer. There it is either refused
 * with an error or given a number, recorded in active and replied to. A release erases that number
 * from active and appends it to uninhibited. In portal mode the number travels as the tail of an
 * object path, and closing that object is the release.
 */
#include "support/FakeScreenSaver.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>

namespace brimlet::test {

namespace {
const QString requestPrefix = QStringLiteral("/org/freedesktop/portal/desktop/request/fake/");

// connectToBus hands back the existing connection when a name is already taken, so the count
// (fake-screensaver-1, then -2) keeps two fakes from sharing one.
QString nextConnectionName() {
    static int count = 0;
    return QStringLiteral("fake-screensaver-%1").arg(++count);
}
}  // namespace

FakeScreenSaver::Service FakeScreenSaver::xfce() {
    return {QStringLiteral("org.xfce.ScreenSaver"), QStringLiteral("/org/xfce/ScreenSaver"),
            QStringLiteral("org.xfce.ScreenSaver")};
}

FakeScreenSaver::Service FakeScreenSaver::mate() {
    return {QStringLiteral("org.mate.ScreenSaver"), QStringLiteral("/org/mate/ScreenSaver"),
            QStringLiteral("org.mate.ScreenSaver")};
}

FakeScreenSaver::Service FakeScreenSaver::portal() {
    return {QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Inhibit"), true};
}

FakeScreenSaver::FakeScreenSaver(Service service, int answerDelayMilliseconds)
    : service_(std::move(service)),
      delay_(answerDelayMilliseconds),
      connectionName_(nextConnectionName()),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
    // The portal's request objects live below its path; a screen saver has one object.
    auto option = service_.portal ? QDBusConnection::SubPath : QDBusConnection::SingleNode;
    // The object is registered before the name, so whoever sees the name appear can already be
    // answered. If the object fails, the name is not requested.
    registered_ = bus_.registerVirtualObject(service_.path, this, option) && bus_.registerService(service_.name);
}

FakeScreenSaver::~FakeScreenSaver() {
    bus_.unregisterService(service_.name);
    bus_.unregisterObject(service_.path);
    QDBusConnection::disconnectFromBus(connectionName_);
}

QString FakeScreenSaver::introspect(const QString&) const {
    return {};
}

bool FakeScreenSaver::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString member = message.member();
    if (service_.portal && message.interface() == QStringLiteral("org.freedesktop.portal.Request") &&
        member == QStringLiteral("Close")) {
        // The path ".../request/fake/100" leaves "100" behind the prefix. Text that is no number
        // gives 0.
        uint number = message.path().mid(requestPrefix.size()).toUInt();
        uninhibited.push_back(number);
        active.erase(number);
        connection.send(message.createReply());
        return true;
    }
    if (message.interface() != service_.interface) return false;
    if (member == QStringLiteral("Inhibit")) {
        // Counted before the delay and the refusal, so it includes calls that never get a hold.
        ++inhibitCalls;
        if (delay_ <= 0) {
            answer(message);
        } else {
            // Tells Qt that the reply comes later. With this object as the timer's context, a fake
            // destroyed during the delay sends no answer.
            message.setDelayedReply(true);
            QTimer::singleShot(delay_, this, [this, message] { answer(message); });
        }
        return true;
    }
    if (member == QStringLiteral("UnInhibit") && !service_.portal && !message.arguments().isEmpty()) {
        uint cookie = message.arguments()[0].toUInt();
        uninhibited.push_back(cookie);
        active.erase(cookie);
        connection.send(message.createReply());
        return true;
    }
    return false;
}

void FakeScreenSaver::answer(const QDBusMessage& call) {
    // Read when the answer is due, not when the call arrived. A refusal uses up no number.
    if (refuse) {
        bus_.send(call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                        QStringLiteral("refused")));
        return;
    }
    const QVariantList args = call.arguments();
    uint cookie = nextCookie_++;
    if (service_.portal) {
        // The portal takes its options as the third argument, and the reason is an entry in that
        // map; no application name is recorded.
        QVariantMap options = args.size() > 2 ? qdbus_cast<QVariantMap>(args[2]) : QVariantMap{};
        active[cookie] = {QString(), options.value(QStringLiteral("reason")).toString()};
        bus_.send(call.createReply(QVariant::fromValue(QDBusObjectPath(requestPrefix + QString::number(cookie)))));
        return;
    }
    active[cookie] = {args.value(0).toString(), args.value(1).toString()};
    bus_.send(call.createReply(cookie));
}

}  // namespace brimlet::test
