// Real X behaviour under Xvfb: passive key grabs, lock-key variants, a grab
// held by another client, and synthetic paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "app/kit/HotKeyCenter.h"
#include "platform/linux/X11HotKeyService.h"
#include "platform/linux/XTestSyntheticInput.h"
#include "support/PlatformFakes.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace brimlet::test {
namespace {

using Slot = HotKeyCenter::Slot;

// Another client on the same X server: types through XTEST and can hold grabs.
class OtherClient {
public:
    // A connection apart from the service's, because the server refuses a grab only when a
    // different client already holds the same combination.
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        // The symbol table was allocated on this connection, so it is freed before the connection
        // closes.
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool ok() const { return xcb_connection_has_error(connection_) == 0; }

    // Gives the first key code that carries the keysym, or 0 when no key does. The lookup
    // allocates its list, so the first entry is copied out before the list is freed.
    xcb_keycode_t code(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, sym);
        xcb_keycode_t first = codes ? codes[0] : 0;
        free(codes);
        return first;
    }
    // Sends one half of a key stroke. The server keeps the key down until the matching release,
    // and with it the modifier state the other tests would see, so a press needs its release. The
    // flush matters because xcb only buffers requests and nothing here waits for a reply.
    void key(xcb_keysym_t sym, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(sym), XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        xcb_flush(connection_);
    }
    // The modifier goes down first and comes up last, because a passive grab is matched against
    // the modifiers held at the moment the key goes down.
    void chord(xcb_keysym_t modifier, xcb_keysym_t sym) {
        key(modifier, true);
        key(sym, true);
        key(sym, false);
        key(modifier, false);
    }
    // 0 when granted, else the X error code.
    int grab(xcb_keysym_t sym, uint16_t modifiers) {
        auto cookie =
            xcb_grab_key_checked(connection_, 0, root_, modifiers, code(sym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's verdict, so by the return the grab is either in force or refused.
        // No error object means it was granted.
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        int status = error ? error->error_code : 0;
        free(error);
        return status;
    }
    // Takes the raw code instead of looking one up through symbols_, so a test can press a
    // particular physical key whatever keysyms it carries.
    void pressCode(xcb_keycode_t code, bool down) {
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(connection_);
    }
    // The keysyms of one key code, and setting them (the server tells every client).
    std::vector<xcb_keysym_t> mapping(xcb_keycode_t code, uint8_t& perCode) {
        auto* reply =
            xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, code, 1), nullptr);
        std::vector<xcb_keysym_t> syms;
        // Without a reply the list stays empty and perCode keeps the caller's value. The keysyms
        // lie inside the reply, so they are copied before it is freed.
        if (reply) {
            perCode = reply->keysyms_per_keycode;
            xcb_keysym_t* data = xcb_get_keyboard_mapping_keysyms(reply);
            syms.assign(data, data + reply->keysyms_per_keycode);
            free(reply);
        }
        return syms;
    }
    void setMapping(xcb_keycode_t code, uint8_t perCode, const std::vector<xcb_keysym_t>& syms) {
        // One key code is changed, so syms must hold at least perCode entries; the request reads
        // that many from the array.
        xcb_change_keyboard_mapping(connection_, 1, code, perCode, syms.data());
        xcb_flush(connection_);
        // The old table still describes the keyboard before the change, and code() would go on
        // returning the old place. The server handles one connection's requests in order, so the
        // new table is read after the change.
        xcb_key_symbols_free(symbols_);
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    // The mask holds the modifiers in effect, locked ones included, which is how a test can see
    // NumLock without any key being down. It is 0 when the query fails.
    uint16_t modifierState() {
        auto* reply = xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        uint16_t mask = reply ? reply->mask : 0;
        free(reply);
        return mask;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

struct X11Fixture : ::testing::Test {
    PlatformFakes fakes;  // for the log lines; the hot keys below are real
    // Declared before center, which is built on it, so it is constructed first and destroyed last.
    X11HotKeyService service;
    HotKeyCenter center{service};
    OtherClient other;
    int fired = 0;

    void SetUp() override {
        // Qt can also run on platforms without X, where there is nothing to grab; a skip here
        // keeps the test body from running.
        if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(other.ok());
    }
};

TEST_F(X11Fixture, APressOfTheCombinationRunsItsAction) {
    center.registerSlot(Slot::toggle, KeyCombo::optionN(), [&] { ++fired; });
    ASSERT_TRUE(center.isLive(Slot::toggle));
    other.chord(XK_Alt_L, XK_n);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 3000));

    other.key(XK_n, true);  // without the modifier: not ours
    other.key(XK_n, false);
    // An action that must not run has no event to wait for, so the event loop gets 100 ms in which
    // a wrong call would show up.
    QTest::qWait(100);
    EXPECT_EQ(fired, 1);
}

// X repeats a held key's press every few dozen milliseconds: the panel would
// flip open and closed until the key came up.
TEST_F(X11Fixture, AHeldCombinationFiresOncePerPress) {
    center.registerSlot(Slot::toggle, KeyCombo::optionN(), [&] { ++fired; });
    for (int press = 1; press <= 2; ++press) {
        // Read anew for each press, so that only repeats of this press count towards the five
        // awaited below.
        int repeatsBefore = service.ignoredRepeats();
        other.key(XK_Alt_L, true);
        other.key(XK_n, true);
        // Five ignored repeats show that the key was held long enough for the server to repeat it
        // and that the service saw those events, so a count of one afterwards is not just the
        // result of a short press.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.ignoredRepeats() >= repeatsBefore + 5; }, 10000))
            << "the server repeats a held key";
        other.key(XK_n, false);
        other.key(XK_Alt_L, false);
        // The second round expects 2 in all: ignoring repeats must not keep the next real press
        // from firing. The extra 100 ms lets a late second call show.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired == press; }, 3000));
        QTest::qWait(100);
        EXPECT_EQ(fired, press);
    }
}

// X matches a grab on the exact modifier state. With NumLock on, Alt+N arrives as Mod1 plus Mod2,
// which a grab for Mod1 alone does not match, so the lock variant must be grabbed as well.
TEST_F(X11Fixture, NumLockDoesNotStopTheHotKey) {
    center.registerSlot(Slot::toggle, KeyCombo::optionN(), [&] { ++fired; });
    other.key(XK_Num_Lock, true);
    other.key(XK_Num_Lock, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return (other.modifierState() & Mod2Mask) != 0; }, 2000)) << "NumLock is on";
    other.chord(XK_Alt_L, XK_n);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 3000));
    // The lock belongs to the server and would outlast this test, so it is switched off again and
    // the change awaited.
    other.key(XK_Num_Lock, true);
    other.key(XK_Num_Lock, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return (other.modifierState() & Mod2Mask) == 0; }, 2000));
}

TEST_F(X11Fixture, ACombinationHeldByAnotherClientIsLoggedAndTheOthersWork) {
    // The other client must take Alt+V before the center asks for it, since the first holder wins.
    // Mod1 is the mask that Alt sets here.
    ASSERT_EQ(other.grab(XK_v, Mod1Mask), 0);
    center.registerSlot(Slot::toggle, KeyCombo::optionN(), [&] { ++fired; });
    center.registerSlot(Slot::clipboard, KeyCombo::optionV(), [] {});
    EXPECT_FALSE(center.isLive(Slot::clipboard));
    ASSERT_EQ(fakes.logLines.size(), 1u);
    // The 10 is X's BadAccess, the error for a combination another client has grabbed.
    EXPECT_EQ(fakes.logLines[0], "BrimletBrimlet: could not register hotkey \u2325V (10)");
    other.chord(XK_Alt_L, XK_n);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired == 1; }, 3000));
}

TEST_F(X11Fixture, UnregisteringReleasesEveryLockVariantOfTheGrab) {
    center.registerSlot(Slot::tray, KeyCombo{17, KeyCombo::controlBit | KeyCombo::shiftBit, "T"}, [] {});
    // A refused grab leaves nothing behind, so this probe does not disturb the grabs tried after
    // the unregistering.
    EXPECT_EQ(other.grab(XK_t, ControlMask | ShiftMask | LockMask), 10) << "held by us, CapsLock variant included";
    center.unregister(Slot::tray);
    // Requests of two clients have no common order, so this counts on the release having reached
    // the server by the time unregister returns. Each lock variant is a grab of its own; one left
    // behind would give 10 here or on the next line.
    EXPECT_EQ(other.grab(XK_t, ControlMask | ShiftMask), 0);
    EXPECT_EQ(other.grab(XK_t, ControlMask | ShiftMask | LockMask), 0);
}

TEST_F(X11Fixture, AKeyboardMappingChangeMovesTheGrabWithTheKey) {
    center.registerSlot(Slot::toggle, KeyCombo::optionN(), [&] { ++fired; });
    xcb_keycode_t oldCode = other.code(XK_n);
    uint8_t perCode = 0;
    std::vector<xcb_keysym_t> nSyms = other.mapping(oldCode, perCode);
    ASSERT_FALSE(nSyms.empty());
    // A free key code for the letter's new place.
    xcb_keycode_t newCode = 0;
    // Searches down from 250 to 201 and stops at the first code whose keysyms are all empty, so no
    // key in use is overwritten.
    for (xcb_keycode_t code = 250; code > 200 && !newCode; --code) {
        uint8_t n = 0;
        auto syms = other.mapping(code, n);
        if (std::all_of(syms.begin(), syms.end(), [](xcb_keysym_t s) { return s == XCB_NO_SYMBOL; })) newCode = code;
    }
    ASSERT_NE(newCode, 0);
    std::vector<xcb_keysym_t> none(perCode, XCB_NO_SYMBOL);
    // The letter gets its new place before it loses the old one, so there is no moment in which no
    // key carries it.
    other.setMapping(newCode, perCode, nSyms);
    other.setMapping(oldCode, perCode, none);
    // The mapping notification reaches us in its own time: press again until
    // the grab has moved, within a generous bound.
    bool firedAtNewPlace = false;
    // At most 25 rounds of 200 ms, about five seconds. The raw code is pressed, since what counts
    // is the physical key the letter moved to.
    for (int attempt = 0; attempt < 25 && !firedAtNewPlace; ++attempt) {
        other.key(XK_Alt_L, true);
        other.pressCode(newCode, true);
        other.pressCode(newCode, false);
        other.key(XK_Alt_L, false);
        firedAtNewPlace = QTest::qWaitFor([&] { return fired >= 1; }, 200);
    }
    // The mapping is shared by every client of the server and outlasts the test. It is put back
    // before the expectation.
    other.setMapping(oldCode, perCode, nSyms);
    other.setMapping(newCode, perCode, none);
    EXPECT_TRUE(firedAtNewPlace);
}

TEST_F(X11Fixture, SyntheticPasteTypesCtrlVIntoTheFocusedField) {
    XTestSyntheticInput input;
    ASSERT_TRUE(input.isTrusted()) << "Xvfb offers XTEST";
    QApplication::clipboard()->setText(QStringLiteral("pasted text"));
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    // Synthetic keys go to whichever window has the focus, so the paste must wait until the
    // field's window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field, 3000));
    input.postPaste();
    EXPECT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("pasted text"); }, 3000))
        << field.text().toStdString();
}

}  // namespace
}  // namespace brimlet::test
