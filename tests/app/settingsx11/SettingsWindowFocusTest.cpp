// The settings window under a real window manager, driven by the X server's
// own pointer and keyboard (XTest): focus moves as the manager and Qt decide,
// and the pane shown must follow only what the user chooses.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <thread>

#include "../settings/SettingsFixture.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/SettingsWindowController.h"
#include "core/weather/OpenMeteo.h"
#include "support/LoopbackHTTPServer.h"
#include "support/PrivateDesktop.h"

#include <X11/keysym.h>

namespace brimlet::test {
namespace {

// The pointer and keyboard of the X server, as another client drives them.
struct FakeInput {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    ~FakeInput() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    void click(QPoint global) {
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<int16_t>(global.x()),
                            static_cast<int16_t>(global.y()), 0);
        xcb_flush(c);
        QTest::qWait(50);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
    }
    void click(QWidget* widget) { click(widget->mapToGlobal(widget->rect().center())); }
    void key(xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        if (!codes) return;
        xcb_test_fake_input(c, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, root, 0, 0, 0);
        xcb_flush(c);
        std::free(codes);
    }
    void type(const std::string& text) {
        for (char ch : text) key(static_cast<xcb_keysym_t>(static_cast<unsigned char>(ch)));
    }
};

struct SettingsUnderWindowManager : SettingsFixture {
    void SetUp() override {
        ASSERT_TRUE(wm.running()) << "openbox did not start";
        prefs.defaults().set(OpenMeteo::Endpoints::forecastKey, JSONValue(server.address()));
        prefs.defaults().set(OpenMeteo::Endpoints::geocodingKey, JSONValue(server.address()));
    }
    void TearDown() override {
        if (window()) window()->hide();
    }
    SettingsWindow* window() { return controller.window(); }
    QString selectedRow() {
        auto items = window()->sidebar()->selectedItems();
        return items.isEmpty() ? QString() : items.front()->text();
    }
    QString currentRow() {
        QListWidgetItem* item = window()->sidebar()->currentItem();
        return item ? item->text() : QString();
    }
    // Shows the window at `pane` and waits until the manager has given it the keyboard.
    void open(SettingsPane pane) {
        controller.show(environment, pane);
        // The manager may keep a new window from taking the focus (its focus
        // stealing prevention): a user then clicks it.
        if (!QTest::qWaitFor([&] { return window()->isActiveWindow(); }, 3000))
            input.click(window()->mapToGlobal(QPoint(window()->width() / 2, 12)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->isActiveWindow(); }, 10000)) << "openbox gave no focus";
    }
    // Lets the X server's events reach the window.
    void settle() { QTest::qWait(150); }

    WindowManager wm;
    LoopbackHTTPServer server{[](const LoopbackHTTPServer::Request&) {
        return LoopbackHTTPServer::Response{
            200, R"({"results": [{"name": "Lisbon", "latitude": 38.72, "longitude": -9.14, "country": "Portugal"}]})",
            0};
    }};
    SettingsWindowController controller{&hotKeys};
    FakeInput input;
};

TEST_F(SettingsUnderWindowManager, TheWeatherPaneStaysWhileFocusMovesAndACityIsChosen) {
    open(SettingsPane::weather);
    EXPECT_EQ(window()->heading(), "Weather");
    // Focus walks through the pane and into the sidebar, which has no row for it.
    for (int step = 0; step < 12; ++step) {
        input.key(XK_Tab);
        settle();
        ASSERT_EQ(window()->heading(), "Weather") << "after " << step + 1 << " Tab presses";
        EXPECT_EQ(selectedRow(), "");
        EXPECT_EQ(currentRow(), "");
    }

    auto* search = window()->currentPane()->findChild<QLineEdit*>(QStringLiteral("weatherSearch"));
    ASSERT_TRUE(search);
    input.click(search);
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->hasFocus(); }, 5000));
    input.type("lisbon");
    input.key(XK_Return);
    QLabel* result = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QLabel* label : window()->currentPane()->findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("Lisbon")) && label->isVisible()) result = label;
            return result != nullptr;
        },
        10000));
    input.click(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.weatherPlace().has_value(); }, 5000));
    settle();
    EXPECT_EQ(prefs.weatherPlace()->name, "Lisbon");
    EXPECT_EQ(window()->heading(), "Weather") << "choosing in a pane never changes the pane";
    EXPECT_EQ(selectedRow(), "");
    SettingsFixture::render(*window(), QStringLiteral("settings-weather-chosen"));

    // A row the user clicks is what changes the pane, and it is the current row.
    input.click(window()->sidebar()->viewport()->mapToGlobal(
        window()->sidebar()->visualItemRect(window()->sidebarItem(SettingsPane::hotkeys)).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->heading() == "Keyboard"; }, 5000));
    EXPECT_EQ(selectedRow(), "Keyboard");
    EXPECT_EQ(currentRow(), "Keyboard");
    // The arrow keys move through the rows, pane and row together.
    input.key(XK_Down);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->heading() != "Keyboard"; }, 5000));
    EXPECT_EQ(selectedRow(), window()->heading());
    EXPECT_EQ(currentRow(), window()->heading());
}

TEST_F(SettingsUnderWindowManager, OpeningTheOpenWindowAtAPaneShowsThatPaneWhateverHadFocus) {
    open(SettingsPane::general);
    input.click(window()->sidebar()->viewport()->mapToGlobal(
        window()->sidebar()->visualItemRect(window()->sidebarItem(SettingsPane::appearance)).center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->heading() == "Appearance"; }, 5000));
    ASSERT_TRUE(window()->sidebar()->hasFocus());
    open(SettingsPane::weather);
    settle();
    EXPECT_EQ(window()->heading(), "Weather");
    EXPECT_EQ(selectedRow(), "");
    // Hidden and shown again: focus comes back to the window, the pane stays.
    window()->hide();
    settle();
    open(SettingsPane::weather);
    input.key(XK_Tab);
    settle();
    EXPECT_EQ(window()->heading(), "Weather");
    EXPECT_EQ(currentRow(), "");
}

}  // namespace
}  // namespace brimlet::test
