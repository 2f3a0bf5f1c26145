// The bookmark shortcut with a real browser in front: Firefox ESR on a
// display and session bus of the test's own, under a window manager, with
// the desktop's accessibility bus started on demand as on a desktop. The
// application, the browser and the key presses (XTest) are real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QImage>
#include <X11/keysym.h>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/focus/FocusStatus.h"
#include "core/items/Bookmark.h"
#include "core/storage/BrimletDataStore.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Another program of the desktop, in a process group of its own (a browser
// starts helpers), ended with it.
class Program {
public:
    explicit Program(std::vector<std::string> argv, const fs::path& log) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::vector<char*> pointers;
            for (auto& argument : argv) pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            ::execvp(pointers[0], pointers.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) break;
            std::this_thread::sleep_for(100ms);
        }
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::kill(pid_, 0) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    pid_t pid_ = -1;
};

uint32_t cardinal(xcb_connection_t* c, uint32_t window, const char* name, uint32_t type) {
    auto atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
    if (!atomReply) return 0;
    uint32_t atom = atomReply->atom;
    free(atomReply);
    auto r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, type, 0, 1), nullptr);
    uint32_t value = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
        value = *static_cast<uint32_t*>(xcb_get_property_value(r));
    free(r);
    return value;
}

struct Desktop {
    xcb_connection_t* c = nullptr;
    uint32_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;

    bool connect() {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        symbols = xcb_key_symbols_alloc(c);
        return true;
    }
    ~Desktop() {
        if (symbols) xcb_key_symbols_free(symbols);
        if (c) xcb_disconnect(c);
    }
    pid_t activeProcess() {
        uint32_t window = cardinal(c, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        return window ? static_cast<pid_t>(cardinal(c, window, "_NET_WM_PID", XCB_ATOM_CARDINAL)) : 0;
    }
    uint8_t keycode(uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        uint8_t code = codes ? codes[0] : 0;
        free(codes);
        return code;
    }
    // Whether some client holds Alt+B as a global shortcut.
    bool altBIsGrabbed() {
        auto cookie = xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_1, keycode(XK_b), XCB_GRAB_MODE_ASYNC,
                                           XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c, cookie);
        bool grabbed = error && error->error_code == 10;  // BadAccess
        free(error);
        if (!grabbed) xcb_ungrab_key(c, keycode(XK_b), root, XCB_MOD_MASK_1);
        xcb_flush(c);
        return grabbed;
    }
    void pressAltB() {
        uint8_t alt = keycode(XK_Alt_L), b = keycode(XK_b);
        for (auto [type, code] : {std::pair{XCB_KEY_PRESS, alt}, {XCB_KEY_PRESS, b}, {XCB_KEY_RELEASE, b},
                                  {XCB_KEY_RELEASE, alt}})
            xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }
    // The whole screen, for looking at.
    void save(const QString& name) {
        auto r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 0, 0, 1280, 800, ~0u),
                                     nullptr);
        if (!r) return;
        QImage image(xcb_get_image_data(r), 1280, 800, QImage::Format_RGB32);
        QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
        image.copy().save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items/") + name);
        free(r);
    }
    void press(uint32_t keysym) {
        uint8_t code = keycode(keysym);
        xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }
    // Pixels of the failure peek's orange icon around the top centre.
    int orangePixels() {
        auto r = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, 240, 0, 800, 160, ~0u),
                                     nullptr);
        if (!r) return 0;
        const uint8_t* data = xcb_get_image_data(r);
        int length = xcb_get_image_data_length(r), count = 0;
        for (int i = 0; i + 3 < length; i += 4) {
            uint8_t blue = data[i], green = data[i + 1], red = data[i + 2];
            if (red > 220 && green > 110 && green < 190 && blue < 60) ++count;
        }
        free(r);
        return count;
    }
};

void setAccessibility(bool enabled) {
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set.setArguments(
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
    ASSERT_EQ(QDBusConnection::sessionBus().call(set, QDBus::Block, 20000).type(), QDBusMessage::ReplyMessage);
}

struct Browser {
    // The command line, with PROFILE where its profile folder goes.
    std::vector<std::string> command;
    std::string name;  // its desktop entry's name
};

void savesThePageInFront(const Browser& browser) {
    for (const char* program : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xlogo"})
        if (!fs::exists(program)) GTEST_SKIP() << program << " is not installed";
    if (!fs::exists("/usr/share/dbus-1/services/org.a11y.Bus.service")) GTEST_SKIP() << "no at-spi2-core";

    TempDir home;
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    ScopedEnv homeEnv("HOME", home.path().string());
    ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    ScopedEnv data("XDG_DATA_HOME", (home / "share").string());
    ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (home / "run").string());
    ScopedEnv dataDir("BRIMLETBRIMLET_DATA_DIR", (home / "data").string());
    ScopedEnv noForcedAccessibility("GNOME_ACCESSIBILITY", std::nullopt);
    ScopedEnv qpa("QT_QPA_PLATFORM", std::nullopt);

    // A display of our own: the window manager and the focus are the test's.
    std::optional<Program> server;
    std::string display;
    for (int n = 170; n < 400 && display.empty(); ++n) {
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
        server.emplace(std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x800x24",
                                                "-nolisten", "tcp"},
                       home / "xvfb.log");
        if (waitUntil([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || !server->running(); },
                      30s) &&
            server->running())
            display = ":" + std::to_string(n);
        else
            server.reset();
    }
    ASSERT_FALSE(display.empty()) << readFile(home / "xvfb.log");
    ScopedEnv displayEnv("DISPLAY", display);
    PrivateSessionBus bus;  // the standard services: the accessibility bus starts on demand
    if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
    Desktop desktop;
    ASSERT_TRUE(desktop.connect());
    Program wm({"openbox", "--sm-disable"}, home / "openbox.log");

    writeFile(home / "config/BrimletBrimlet/app.brimletbrimlet.json",
              R"({"hasLaunchedBefore": true, "hotkeyToggle": null, "hotkeyClipboard": null,)"
              R"( "hotkeyBookmark": {"keyCode": 11, "modifiers": 2048, "key": "B"}})");
    AppProcess app(std::vector<std::string>{});
    BrimletDataStore store{JSONFileStore(home / "data")};
    ASSERT_TRUE(waitUntil([&] { return store.loadFocusStatus().has_value(); }, 60s)) << app.log();
    // Accessibility is off: the shortcut is left to the browser.
    EXPECT_FALSE(desktop.altBIsGrabbed());

    writeFile(home / "page.html",
              "<!DOCTYPE html><html><head><title>Bookmark Me</title></head><body><h1>A page</h1></body></html>");
    writeFile(home / "firefox/user.js",
              "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
              "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
              "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
              "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
              "user_pref(\"browser.aboutwelcome.enabled\", false);\n");
    const std::string page = "file://" + (home / "page.html").string();
    std::vector<std::string> command = browser.command;
    for (auto& argument : command)
        if (argument.find("PROFILE") != std::string::npos)
            argument.replace(argument.find("PROFILE"), 7, (home / "firefox").string());
    command.push_back(page);
    Program firefox(command, home / "firefox.log");
    ASSERT_TRUE(waitUntil([&] { return desktop.activeProcess() == firefox.pid(); }, 90s))
        << "the browser never came to the front\n"
        << readFile(home / "firefox.log");

    // Turned on as the desktop's settings (or the Saved tab) do: the shortcut
    // is bound, and the browser fills the accessibility bus, each a moment
    // later. Press until the page is in the file: a press before the grab
    // reaches the browser (Escape closes what it opened), one before the
    // browser is on the bus says it isn't shared. (Probing the grab by
    // grabbing would race with the application's own.)
    setAccessibility(true);
    auto saved = [&] {
        auto marks = store.loadBookmarks();
        return marks.size() == 1 && marks[0].url == page;
    };
    ASSERT_TRUE(waitUntil(
        [&] {
            desktop.pressAltB();
            if (waitUntil(saved, 3s)) return true;
            desktop.press(XK_Escape);
            return false;
        },
        60s))
        << app.log();
    std::this_thread::sleep_for(300ms);  // the peek's spring
    desktop.save(QString::fromStdString("browser-bookmarked-peek-" + browser.command[0] + ".png"));
    Bookmark first = store.loadBookmarks()[0];
    EXPECT_EQ(first.title, "Bookmark Me");
    EXPECT_EQ(first.sourceApp.value_or(""), browser.name);

    // Saved again: the same bookmark, moved to the front with a new time.
    std::this_thread::sleep_for(20ms);  // a later millisecond than the first save
    desktop.pressAltB();
    ASSERT_TRUE(waitUntil([&] {
        auto marks = store.loadBookmarks();
        return marks.size() == 1 && marks[0].savedAt > first.savedAt;
    }));
    EXPECT_EQ(store.loadBookmarks()[0].id, first.id);

    // Another program in front: nothing is saved, and the failure peek shows.
    Program other({"xlogo"}, home / "xlogo.log");
    ASSERT_TRUE(waitUntil([&] { return desktop.activeProcess() == other.pid() || desktop.activeProcess() == 0; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return desktop.orangePixels() == 0; }, 15s)) << "an earlier failure peek still shows";
    auto before = store.loadBookmarks();
    desktop.pressAltB();
    EXPECT_TRUE(waitUntil([&] { return desktop.orangePixels() > 20; }, 10s)) << "no failure peek";
    std::this_thread::sleep_for(300ms);
    desktop.save(QString::fromStdString("browser-bookmark-failed-peek-" + browser.command[0] + ".png"));
    EXPECT_EQ(store.loadBookmarks(), before);
    EXPECT_TRUE(app.running());
}

TEST(BrowserBookmarks, TheShortcutSavesThePageInFrontOfFirefoxOnceAccessibilityIsOn) {
    if (!fs::exists("/usr/bin/firefox-esr")) GTEST_SKIP() << "firefox-esr is not installed";
    savesThePageInFront({{"firefox-esr", "--no-remote", "--profile", "PROFILE"}, "Firefox ESR"});
}

// Chromium fills the bus only when told to at its start.
TEST(BrowserBookmarks, TheShortcutSavesThePageInFrontOfChromiumStartedWithAccessibility) {
    if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed";
    savesThePageInFront({{"chromium", "--force-renderer-accessibility", "--no-sandbox", "--no-first-run",
                          "--user-data-dir=PROFILE"},
                         "Chromium"});
}

}  // namespace
}  // namespace brimlet::test
