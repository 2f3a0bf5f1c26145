// The running application among other X clients of the test's own: a file
// dragged out of another application's window lands in the tray, and an
// entry picked in the Clipboard tab is pasted into the application the user
// was typing in.
#include <gtest/gtest.h>
#include <signal.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/items/ClipboardEntry.h"
#include "core/items/TrayItem.h"
#include "core/storage/BrimletDataStore.h"
#include "support/AppProcess.h"
#include "support/TestSupport.h"
#include "support/X11PanelShape.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

template <class T>
std::unique_ptr<T, decltype(&std::free)> reply(T* r) {
    return {r, &std::free};
}

// The pointer and keyboard of the X server, driven through XTest as a user would.
struct Input {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = 0;
    Input() {
        if (!xcb_connection_has_error(c)) root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    ~Input() { xcb_disconnect(c); }
    bool ok() const { return !xcb_connection_has_error(c) && root; }
    int screenWidth() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->width_in_pixels; }

    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) {
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        xcb_flush(c);
    }
    void move(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    // Moves in small steps, as a hand does, so a drag in progress follows.
    void glide(int fromX, int fromY, int toX, int toY, int steps = 25) {
        for (int i = 1; i <= steps; ++i) {
            move(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
            std::this_thread::sleep_for(30ms);
        }
    }
    void button(bool down) { fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1); }
    void key(xcb_keysym_t sym) {
        auto* symbols = xcb_key_symbols_alloc(c);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        ASSERT_NE(code, 0);
        fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_RELEASE, code);
    }
    // A mapped top-level window of the process.
    bool hasWindow(qint64 pid) {
        const char* name = "_NET_WM_PID";
        auto atom = reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
        auto tree = reply(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!atom || !tree) return false;
        xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            auto attrs = reply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            auto prop = reply(xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (prop && xcb_get_property_value_length(prop.get()) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(prop.get())) == static_cast<uint32_t>(pid))
                return true;
        }
        return false;
    }
};

// A helper program of the test's own, killed at the end.
struct Helper {
    QProcess process;
    Helper(const char* program, const QStringList& arguments) {
        process.start(QString::fromUtf8(program), arguments);
        process.waitForStarted(10000);
    }
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Waits for a line of its output equal to `line`; the lines read on the way are kept.
    bool saysLine(const QString& line, int milliseconds = 20000) {
        return QTest::qWaitFor(
            [&] {
                while (process.canReadLine()) {
                    QString read = QString::fromUtf8(process.readLine()).trimmed();
                    lines << read;
                    if (read == line) return true;
                }
                process.waitForReadyRead(50);
                return false;
            },
            milliseconds);
    }
    QStringList lines;
};

struct ItemsX11 : ::testing::Test {
    Input input;
    TempDir home;
    PrivateSessionBus bus{false};
    std::map<std::string, std::optional<std::string>> env;
    BrimletDataStore store{JSONFileStore(home / "data")};
    std::unique_ptr<AppProcess> app;

    void SetUp() override {
        if (!input.ok()) GTEST_SKIP() << "no X display";
        if (!bus.running()) GTEST_SKIP() << "no dbus-daemon";
        env = {{"HOME", home.path().string()},
               {"XDG_CONFIG_HOME", (home / "config").string()},
               {"XDG_DATA_HOME", (home / "share").string()},
               {"BRIMLETBRIMLET_DATA_DIR", (home / "data").string()},
               {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
               {"QT_QPA_PLATFORM", "xcb"}};
        // Not the first launch (no welcome peek); no hot keys, which other
        // tests on this X server use; picking a copy pastes it.
        writeFile(home / "config/BrimletBrimlet/app.brimletbrimlet.json",
                  R"({"hasLaunchedBefore": true, "hotkeyToggle": null, "hotkeyClipboard": null,)"
                  R"( "clipboardPasteOnSelect": true})");
        input.move(input.screenWidth() / 2, 800);
        app = std::make_unique<AppProcess>(std::vector<std::string>{}, env);
        ASSERT_TRUE(waitUntil([&] { return !panelShape(input.c, app->pid()).isEmpty(); }, 20s)) << app->log();
    }
    void TearDown() override {
        if (app) app->stop(SIGTERM);
    }
    bool panelIsOpen() { return panelShape(input.c, app->pid()).height() > 100; }
    void screenshot(const char* name) {
        QDir().mkpath(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items"));
        QGuiApplication::primaryScreen()
            ->grabWindow(0, input.screenWidth() / 2 - 420, 0, 840, 320)
            .save(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/items/") + QLatin1String(name));
    }
};

TEST_F(ItemsX11, AFileDraggedFromAnotherApplicationLandsInTheTrayAsACopy) {
    fs::path file = home / "Quarterly report.txt";
    writeFile(file, "the quarterly numbers");
    // The other application proposes a move, as file managers and editors do.
    Helper source(BRIMLET_DRAG_SOURCE, {"200", "500", QString::fromStdString(file.string())});
    ASSERT_TRUE(source.saysLine(QStringLiteral("ready")));
    ASSERT_TRUE(waitUntil([&] { return input.hasWindow(source.process.processId()); }));
    input.move(260, 540);
    std::this_thread::sleep_for(300ms);
    input.button(true);
    std::this_thread::sleep_for(300ms);
    // Dragged to the cut-out, the panel opens on the tray; the drop is inside it.
    int centre = input.screenWidth() / 2;
    input.glide(260, 540, centre, 10);
    // A drag source slow to start its drag (a loaded machine) tells the
    // window under the pointer only when the pointer next moves: small moves,
    // as a hand makes while it holds a file there.
    int nudges = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (panelIsOpen()) return true;
            input.move(centre + (++nudges % 2 ? 1 : 0), 10);
            std::this_thread::sleep_for(100ms);
            return false;
        },
        20s))
        << app->log();
    input.glide(centre, 10, centre, 140, 10);
    std::this_thread::sleep_for(500ms);
    screenshot("x11-drop-targeted.png");
    input.button(false);

    ASSERT_TRUE(source.saysLine(QStringLiteral("copy")))
        << source.lines.join(QLatin1Char('|')).toStdString() << app->log();
    ASSERT_TRUE(waitUntil([&] {
        auto items = store.loadTray();
        return items.size() == 1 && items[0].path && fs::path(*items[0].path).filename() == file.filename();
    })) << readFile(home / "data/tray.json")
        << app->log();
    EXPECT_TRUE(fs::exists(file)) << "a drop never takes the file away from where it was";
    EXPECT_EQ(readFile(*store.loadTray()[0].path), "the quarterly numbers");
    std::this_thread::sleep_for(500ms);
    screenshot("x11-dropped.png");
}

TEST_F(ItemsX11, AnEntryPickedInTheHistoryIsPastedIntoTheApplicationTheUserWasIn) {
    // Two copies in another application: the older one is picked again.
    auto copied = [&](const std::string& text) {
        return waitUntil([&] {
            for (const auto& e : store.loadClipboard())
                if (e.text == text) return true;
            return false;
        });
    };
    {
        Helper first(BRIMLET_CLIPBOARD_OWNER, {"--class", "TestEditor", "UTF8_STRING=the first copy",
                                               "text/plain;charset=utf-8=the first copy"});
        ASSERT_TRUE(first.saysLine(QStringLiteral("ready")));
        ASSERT_TRUE(copied("the first copy")) << app->log();
        Helper second(BRIMLET_CLIPBOARD_OWNER, {"--class", "TestEditor", "UTF8_STRING=the second copy",
                                                "text/plain;charset=utf-8=the second copy"});
        ASSERT_TRUE(second.saysLine(QStringLiteral("ready")));
        ASSERT_TRUE(copied("the second copy")) << app->log();
    }
    // The user types in another application's text field...
    Helper target(BRIMLET_PASTE_TARGET, {"300", "600"});
    ASSERT_TRUE(target.saysLine(QStringLiteral("ready")));
    // ...opens the history, moves to the older copy and picks it.
    ASSERT_EQ(runProcess(BRIMLET_EXECUTABLE, {"--open", "clipboard"}, {}, env).status, 0);
    ASSERT_TRUE(waitUntil([&] { return panelIsOpen(); }, 10s)) << app->log();
    std::this_thread::sleep_for(800ms);
    screenshot("x11-clipboard-open.png");
    input.key(XK_Down);
    std::this_thread::sleep_for(200ms);
    input.key(XK_Return);
    EXPECT_TRUE(target.saysLine(QStringLiteral("the first copy")))
        << target.lines.join(QLatin1Char('|')).toStdString() << app->log();
    EXPECT_TRUE(waitUntil([&] { return !panelIsOpen(); }));
}

}  // namespace
}  // namespace brimlet::test
