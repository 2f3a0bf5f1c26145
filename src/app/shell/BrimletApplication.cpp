#include "app/shell/BrimletApplication.h"

#include <QApplication>
#include <QTimer>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/kit/HotKeyCenter.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppServices.h"
#include "app/shell/InstanceGuard.h"
#include "app/shell/UnixSignalWatcher.h"
#include "core/storage/BrimletIPC.h"
#include "core/text/Calendar.h"
#include "platform/Platform.h"
#include "platform/linux/X11ConnectionPool.h"

namespace brimlet::BrimletApplication {

namespace {

bool hasText(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Global key grabs, exact placement and synthetic input exist only on X11, so
// the application asks for the xcb platform (XWayland on Wayland desktops)
// unless the user has chosen one.
bool choosePlatform() {
    if (hasText("QT_QPA_PLATFORM")) return true;
    if (!hasText("DISPLAY")) {
        std::fputs("BrimletBrimlet: no X display to show the application on (DISPLAY is not set).\n", stderr);
        return false;
    }
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
}

// Qt, GLib, the bus, the camera and the sound server each open descriptors,
// and GLib aborts when it cannot: the soft limit goes up to the hard one,
// and a limit still below what the tabs need is said at once, before any
// text could be typed and lost.
constexpr rlim_t neededDescriptors = 128;

bool raiseDescriptorLimit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;
    if (limit.rlim_cur < limit.rlim_max) {
        struct rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur >= neededDescriptors) return true;
    std::fprintf(stderr,
                 "BrimletBrimlet: only %llu files may be open at once (ulimit -n); it needs at least %llu.\n",
                 static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(neededDescriptors));
    return false;
}

}  // namespace

static bool hasSessionBus() {
    if (hasText("DBUS_SESSION_BUS_ADDRESS")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

static void refuseBusAutolaunch() {
    if (hasSessionBus()) return;
    // Without this the D-Bus library would start a bus of its own, which no
    // command, hook or MCP server could find: say so instead.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    std::fputs("BrimletBrimlet: no session bus (DBUS_SESSION_BUS_ADDRESS is not set): commands from the command "
               "line, the MCP server and the agent hooks cannot reach the application, and notifications and "
               "media players are not shown. Start it inside a desktop session.\n",
               stderr);
}

int run(int argc, char** argv) {
    if (!raiseDescriptorLimit()) return 1;
    if (!choosePlatform()) return 1;
    refuseBusAutolaunch();
    // The pointer monitor, the window list, the panels' watch and the
    // pasteboard each talk to the X server on a connection of their own.
    if (hasText("DISPLAY")) X11ConnectionPool::prepare(4);
    // The first calendar loads the zone and locale data, which the services
    // need before the panel shows: loaded on a helper thread while Qt starts.
    auto zoneData = std::async(std::launch::async, [] { (void)Calendar::current(); });
    // The bus name's helper thread starts now too: it connects to the bus
    // while Qt starts and asks for the name once the guard, which needs the
    // application, is there.
    std::promise<InstanceGuard*> guardMade;
    auto claimAnswer = InstanceGuard::claimAhead(guardMade.get_future());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrimletBrimlet"));
    QApplication::setDesktopFileName(QStringLiteral("app.brimletbrimlet"));
    // An accessory: no taskbar entry, and closing a window never quits.
    QApplication::setQuitOnLastWindowClosed(false);

    // The name is asked for while the services are built; nothing shows and
    // nothing is written before the answer, so a second launch still only
    // hands over and exits.
    InstanceGuard guard;
    guard.beginClaim(std::move(claimAnswer));
    guardMade.set_value(&guard);
    // The command channel's connection (authentication, hello, match) too;
    // its handler is the delegate's, set when the delegate connects it.
    auto handler = std::make_shared<BrimletIPC::Listener::Handler>();
    auto listener = std::async(std::launch::async, [handler] {
        return BrimletIPC::Listener::connect([handler](const BrimletIPC::Notification& notification) {
            if (*handler) (*handler)(notification);
        });
    });
    AppServices& services = AppServices::shared();
    if (guard.claimed() == InstanceGuard::Claim::heldElsewhere) {
        InstanceGuard::askRunningInstanceToReopen();
        // The services built meanwhile hold backends with Qt objects: they go
        // while the application is still there.
        Platform::reset();
        return 0;
    }

    UnixSignalWatcher signals({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signals, &UnixSignalWatcher::signalReceived, &app, [] { QApplication::quit(); });

    AppDelegate delegate(services, HotKeyCenter::shared());
    delegate.setListenerConnect(
        [handler, &listener](BrimletIPC::Listener::Handler handle) -> std::unique_ptr<BrimletIPC::Listener> {
            if (!listener.valid()) return BrimletIPC::Listener::connect(std::move(handle));
            *handler = std::move(handle);
            return listener.get();
        });
    guard.onReopen = [&delegate] { delegate.applicationShouldHandleReopen(); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });
    // Launching has finished: the panel is built and shown before the loop's
    // first turn, which runs what the constructors left for later.
    delegate.applicationDidFinishLaunching();

    int status = QApplication::exec();
    delegate.applicationWillTerminate();
    // The backends hold Qt objects and the X connection: they go first.
    Platform::reset();
    return status;
}

}  // namespace brimlet::BrimletApplication
