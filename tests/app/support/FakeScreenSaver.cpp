#include "support/FakeScreenSaver.h"

#include <QDBusConnection>

namespace brimlet::test {

FakeScreenSaver::FakeScreenSaver()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screensaver"))) {
    registered_ =
        bus_.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this, QDBusConnection::ExportAllSlots) &&
        bus_.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

FakeScreenSaver::~FakeScreenSaver() {
    bus_.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason) {
    ++inhibitCalls;
    uint cookie = nextCookie_++;
    active[cookie] = {application, reason};
    return cookie;
}

void FakeScreenSaver::UnInhibit(uint cookie) {
    uninhibited.push_back(cookie);
    active.erase(cookie);
}

}  // namespace brimlet::test
