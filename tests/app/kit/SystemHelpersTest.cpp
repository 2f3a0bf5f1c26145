/*
 * Covers the small helpers between the app and the desktop: notifications, haptics, settings
 * panels, pasting, starting at login, sounds and screen ids. Helpers reached through statics or a
 * shared object are tested by building PlatformFakes first, setting what the fake platform allows
 * or refuses, calling the helper and reading what the fake recorded. The Linux classes are used
 * directly, with a temporary folder for the user's configuration and a counting callback for the
 * beep.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "app/kit/AccessibilityPermission.h"
#include "app/kit/Haptics.h"
#include "app/kit/LaunchAtLogin.h"
#include "app/kit/Notifier.h"
#include "app/kit/ScreenDisplayID.h"
#include "app/kit/SystemSettings.h"
#include "core/settings/Preferences.h"
#include "platform/linux/DesktopSettingsPanelOpener.h"
#include "platform/linux/FreedesktopSoundPlayer.h"
#include "platform/linux/XDGAutostartLoginItem.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

TEST(Notifier, DoesNothingWithoutANotificationService) {
    PlatformFakes fakes;
    fakes.notifications->available = false;
    Notifier& notifier = Notifier::shared();
    notifier.post("Reminder", "Call Sam", true);
    EXPECT_TRUE(fakes.notifications->posted.empty());

    std::optional<Notifier::AuthorizationStatus> status;
    bool askedAnswer = false;
    // Without a service the two questions behave differently: the status is still answered, as
    // notDetermined, but the request gets no answer at all, so a caller must not make further work
    // depend on it.
    notifier.authorizationStatus([&](Notifier::AuthorizationStatus s) { status = s; });
    notifier.requestAuthorization([&](bool) { askedAnswer = true; });
    // Answers come through the event loop, so it has to turn before the absence of one means
    // anything.
    QCoreApplication::processEvents();
    EXPECT_EQ(status, Notifier::AuthorizationStatus::notDetermined);
    EXPECT_FALSE(askedAnswer) << "the completion is never called when unavailable";
}

TEST(Notifier, PostsAndAnswersOnALaterTurnWhenAvailable) {
    PlatformFakes fakes;
    Notifier& notifier = Notifier::shared();
    notifier.post("Reminder", "Call Sam", true);
    ASSERT_EQ(fakes.notifications->posted.size(), 1u);
    EXPECT_EQ(fakes.notifications->posted[0].title, "Reminder");
    EXPECT_EQ(fakes.notifications->posted[0].body, "Call Sam");
    EXPECT_TRUE(fakes.notifications->posted[0].sound);

    std::optional<bool> granted;
    notifier.requestAuthorization([&](bool g) { granted = g; });
    // This tests that the optional is still empty, meaning no answer yet; it does not test for a
    // refusal.
    EXPECT_FALSE(granted);
    QCoreApplication::processEvents();
    EXPECT_EQ(granted, true);
}

TEST(Haptics, FollowTheHapticsPreference) {
    PlatformFakes fakes;
    Preferences& prefs = Preferences::shared();
    // The preferences object is shared by the whole process, so the test sets both states itself
    // and does not rely on what an earlier test left.
    prefs.setHaptics(false);
    Haptics::tap();
    Haptics::levelChange();
    EXPECT_TRUE(fakes.haptics->performed.empty());
    prefs.setHaptics(true);
    Haptics::tap();
    Haptics::levelChange();
    using Pattern = HapticPerformer::Pattern;
    EXPECT_EQ(fakes.haptics->performed, (std::vector<Pattern>{Pattern::alignment, Pattern::levelChange}));
}

TEST(SystemSettings, AnchorsOpenTheirPanelsAndUnknownOnesNothing) {
    PlatformFakes fakes;
    SystemSettings::open("Privacy_Camera");
    SystemSettings::open("Privacy_Accessibility");
    SystemSettings::open("Privacy_Nonsense");
    SystemSettings::openNotifications();
    // Four calls leave three entries: the unknown anchor is dropped without falling back to some
    // general panel.
    EXPECT_EQ(fakes.settingsPanels->opened, (std::vector<std::string>{"camera", "accessibility", "notifications"}));
}

TEST(SystemSettings, DesktopsMapPanelsToTheirSettingsApplication) {
    using Desktop = DesktopSettingsPanelOpener::Desktop;
    auto gnome = DesktopSettingsPanelOpener::launchFor(Desktop::gnome, "accessibility");
    ASSERT_TRUE(gnome);
    EXPECT_EQ(gnome->program, "gnome-control-center");
    EXPECT_EQ(gnome->argument, "universal-access");
    auto kde = DesktopSettingsPanelOpener::launchFor(Desktop::kde, "notifications");
    ASSERT_TRUE(kde);
    EXPECT_EQ(kde->program, "systemsettings");
    // An empty result means there is nothing to launch, either because this desktop has no entry
    // for the panel or because the desktop is not a known one.
    EXPECT_FALSE(DesktopSettingsPanelOpener::launchFor(Desktop::kde, "camera"));
    EXPECT_FALSE(DesktopSettingsPanelOpener::launchFor(Desktop::other, "camera"));
}

TEST(AccessibilityPermission, PastesOnlyWhenTrusted) {
    PlatformFakes fakes;
    AccessibilityPermission::paste();
    EXPECT_EQ(fakes.input->pastes, 0);
    fakes.input->trusted = true;
    EXPECT_TRUE(AccessibilityPermission::isTrusted());
    AccessibilityPermission::paste();
    // The count is 1 and not 2, so the paste refused earlier was dropped and not held back until
    // trust was given.
    EXPECT_EQ(fakes.input->pastes, 1);
}

TEST(LaunchAtLogin, AFailedChangeWritesExactlyOneLogLine) {
    PlatformFakes fakes;
    fakes.loginItem->failure = "Permission denied";
    LaunchAtLogin::set(true);
    ASSERT_EQ(fakes.logLines.size(), 1u);
    EXPECT_EQ(fakes.logLines[0], "BrimletBrimlet: launch at login change failed: Permission denied");
    // The state is still off after the failed change, so a caller should read it back and not
    // assume that the request took effect.
    EXPECT_FALSE(LaunchAtLogin::isEnabled());

    fakes.loginItem->failure.reset();
    LaunchAtLogin::set(true);
    EXPECT_TRUE(LaunchAtLogin::isEnabled());
    // Still the one line from the failure: a change that succeeds logs nothing.
    EXPECT_EQ(fakes.logLines.size(), 1u);
}

TEST(XDGAutostartLoginItem, WritesAQuotedEntryAndRemovesIt) {
    TempDir config;
    // Redirects the configuration folder, so the test never touches the real autostart entry of
    // whoever runs it.
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    XDGAutostartLoginItem item("/opt/My Apps/brimlet$1/brimletbrimlet");
    EXPECT_FALSE(item.isEnabled());
    ASSERT_TRUE(item.setEnabled(true));
    EXPECT_TRUE(item.isEnabled());
    std::string text = readFile(config / "autostart/app.brimletbrimlet.desktop");
    // The value is escaped twice. Quoting an Exec argument turns $ into \$, and the string rule of
    // desktop files then doubles the backslash, so the file holds \\$1, written here with four
    // backslashes. The quotes are needed for the space in "My Apps".
    EXPECT_NE(text.find("Exec=\"/opt/My Apps/brimlet\\\\$1/brimletbrimlet\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);

    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(item.isEnabled());
    // Turning the item off deletes the file; it does not leave an entry marked as hidden.
    EXPECT_FALSE(std::filesystem::exists(config / "autostart/app.brimletbrimlet.desktop"));
    EXPECT_TRUE(item.setEnabled(false)) << "turning off twice is fine";
}

TEST(XDGAutostartLoginItem, AnEntryHiddenByTheUserCountsAsOff) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    std::filesystem::create_directories(config / "autostart");
    // The desktop entry format treats Hidden=true as if the file were deleted, so isEnabled has to
    // read the content and cannot go by the file's existence.
    writeFile(config / "autostart/app.brimletbrimlet.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_FALSE(XDGAutostartLoginItem("/usr/bin/brimletbrimlet").isEnabled());
}

TEST(FreedesktopSoundPlayer, AnyFailureToPlayBeepsInstead) {
    // A sound back end that cannot be had (here a driver that does not
    // exist, as with no sound server) and a name the theme lacks both beep.
    int beeps = 0;
    FreedesktopSoundPlayer player("no-such-driver", [&] { ++beeps; });
    player.play("Glass");
    // Checked right after the call without turning the event loop, so the fallback beep has to
    // happen before play returns.
    EXPECT_EQ(beeps, 1);
    player.play("Glass");
    // A back end that failed once must not make later calls silent: each play beeps again.
    EXPECT_EQ(beeps, 2);
    player.play("NotASystemSound");
    EXPECT_EQ(beeps, 3);
    EXPECT_EQ(FreedesktopSoundPlayer::themeSoundID("Glass"), "complete");
}

TEST(ScreenDisplayID, IsStableForAScreenAndZeroForNone) {
    // Zero is reserved for "no screen", so callers can tell a missing screen from a named output.
    EXPECT_EQ(displayID(nullptr), 0u);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(displayID(screen), displayID(screen));
    // The offscreen screen reports no name; a real output's number is never 0.
    if (!screen->name().isEmpty()) {
        EXPECT_NE(displayID(screen), 0u);
    }
}

}  // namespace
}  // namespace brimlet::test
