#include "app/shell/BrimletApplication.h"

#include "app/shell/UnixSignalWatcher.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace brimlet::BrimletApplication {

namespace {

// Global key grabs, exact placement and synthetic input exist only on X11, so
// the application asks for the xcb platform (XWayland on Wayland desktops)
// unless the user has chosen one.
void choosePlatform() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    if (!chosen || !*chosen) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace

int run(int argc, char** argv) {
    choosePlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrimletBrimlet"));
    QApplication::setQuitOnLastWindowClosed(false);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && !bus.registerService(QString::fromLatin1(instanceBusName))) {
        // Another instance runs: it is asked to reopen, and this launch is done.
        return 0;
    }
    UnixSignalWatcher signals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signals, &UnixSignalWatcher::signalReceived, &app, [] { QApplication::quit(); });
    return QApplication::exec();
}

}  // namespace brimlet::BrimletApplication
