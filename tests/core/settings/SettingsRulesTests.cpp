/*
 * Checks the rules behind the settings window without opening one: the order of the panes, edits
 * to the tab and widget lists, the judging of recorded shortcuts, and the reset. The list helpers
 * take the current list and hand back the new one, so those tests are plain comparisons of input
 * and output. For a tab toggle, an empty result means there is nothing to write. Only the reset
 * works on a store, and it is checked by what is left there.
 */
#include <gtest/gtest.h>

#include "core/settings/SettingsLists.h"
#include "core/settings/SettingsPane.h"
#include "core/settings/SettingsReset.h"
#include "core/settings/ShortcutKeys.h"
#include "fakes/MemoryDefaultsStore.h"

namespace brimlet {
namespace {

using T = BrimletTab;
using W = HomeWidget;

TEST(SettingsPaneInfo, RawValuesTitlesAndTheSidebarKeepTheirOrder) {
    EXPECT_EQ(allCases<SettingsPane>().size(), 17u);
    EXPECT_EQ(enumFromRaw<SettingsPane>("hotkeys"), SettingsPane::hotkeys);
    // The lookup takes raw values, not titles: the pane titled Keyboard is found as hotkeys.
    for (std::string_view text : {"keyboard", "Keyboard", ""}) EXPECT_EQ(enumFromRaw<SettingsPane>(text), std::nullopt);
    EXPECT_EQ(SettingsPaneInfo::title(SettingsPane::hotkeys), "Keyboard");
    EXPECT_EQ(SettingsPaneInfo::windowTitle(std::nullopt), "General");
    EXPECT_EQ(SettingsPaneInfo::windowTitle(SettingsPane::weather), "Weather");

    // The sections are flattened into one list, so the order is checked across section borders as
    // well as within them.
    std::vector<SettingsPane> rows;
    std::vector<std::string_view> headers;
    for (const auto& section : SettingsPaneInfo::sidebar()) {
        headers.push_back(section.header);
        rows.insert(rows.end(), section.panes.begin(), section.panes.end());
    }
    EXPECT_EQ(headers, (std::vector<std::string_view>{"", "Brimlet", "Features", "System"}));
    // Every pane but weather has exactly one row, in declaration order.
    std::vector<SettingsPane> expected;
    for (SettingsPane pane : allCases<SettingsPane>())
        if (pane != SettingsPane::weather) expected.push_back(pane);
    EXPECT_EQ(rows, expected);
    // Weather has no sidebar row, so its symbol is empty.
    EXPECT_EQ(SettingsPaneInfo::symbol(SettingsPane::weather), "");
}

TEST(SettingsLists, TabTogglesAppendRemoveAndNeverDropHome) {
    std::vector<T> enabled{T::home, T::tray};
    EXPECT_EQ(SettingsLists::toggledTab(enabled, T::tray, true), std::nullopt);  // already on: nothing written
    EXPECT_EQ(SettingsLists::toggledTab(enabled, T::notes, true), (std::vector<T>{T::home, T::tray, T::notes}));
    // Home cannot be switched off; the empty result tells the caller to leave the stored list
    // alone.
    EXPECT_EQ(SettingsLists::toggledTab(enabled, T::home, false), std::nullopt);
    // Removing takes out every copy of a tab, so a stored list with duplicates comes back without
    // them.
    EXPECT_EQ(SettingsLists::toggledTab({T::tray, T::home, T::tray}, T::tray, false), (std::vector<T>{T::home}));
    // Switching off a tab that is already off returns the list unchanged, not an empty result as
    // switching on an enabled tab does.
    EXPECT_EQ(SettingsLists::toggledTab({T::home}, T::notes, false), (std::vector<T>{T::home}));
}

TEST(SettingsLists, ReorderingKeepsOnlyEnabledTabsInTheirNewOrder) {
    std::vector<T> enabled{T::home, T::tray, T::notes};
    // The enabled tabs come first in their stored order, then the disabled ones in the fixed
    // order. The row numbers in the cases below refer to this list of eleven.
    EXPECT_EQ(SettingsLists::displayedTabs(enabled),
              (std::vector<T>{T::home, T::tray, T::notes, T::calendar, T::tasks, T::focus, T::clipboard, T::saved,
                              T::mirror, T::shortcuts, T::agents}));
    // The destination is counted before the moved rows are taken out, so 11 means the very end.
    // Moving row 1 to 8 puts tray between saved and mirror; keeping only enabled tabs then leaves
    // home, notes, tray.
    struct Case {
        std::set<size_t> sources;
        size_t destination;
        std::vector<T> stored;
    };
    const Case cases[] = {
        {{0}, 3, {T::tray, T::notes, T::home}},      // first below the last enabled row
        {{2}, 0, {T::notes, T::home, T::tray}},      // last to the top
        {{4}, 0, {T::home, T::tray, T::notes}},      // a disabled tab dragged above: nothing changes
        {{1}, 8, {T::home, T::notes, T::tray}},      // an enabled tab among disabled rows: last enabled
        {{0, 2}, 11, {T::tray, T::home, T::notes}},  // two rows to the end keep their order
        {{1}, 1, {T::home, T::tray, T::notes}},      // in front of itself
    };
    for (const Case& c : cases) EXPECT_EQ(SettingsLists::movedTabs(enabled, c.sources, c.destination), c.stored);
}

TEST(SettingsLists, WidgetTogglesKeepTheFixedOrderWhenSwitchedOn) {
    // Switching on sorts the whole list into the fixed order, not just the new entry: mirror,
    // media plus weather becomes media, weather, mirror.
    EXPECT_EQ(SettingsLists::toggledWidget({W::mirror, W::media}, W::weather, true),
              (std::vector<W>{W::media, W::weather, W::mirror}));
    EXPECT_EQ(SettingsLists::toggledWidget({W::mirror, W::media}, W::media, false), (std::vector<W>{W::mirror}));
    EXPECT_EQ(SettingsLists::toggledWidget({}, W::battery, true), (std::vector<W>{W::battery}));
    EXPECT_EQ(SettingsLists::toggledWidget({W::tasks, W::tasks}, W::tasks, false), (std::vector<W>{}));
}

TEST(ShortcutKeys, TheRecordersKeyTable) {
    using O = ShortcutKeys::Outcome;
    constexpr uint32_t cmd = KeyCombo::commandBit, opt = KeyCombo::optionBit, ctl = KeyCombo::controlBit,
                       sh = KeyCombo::shiftBit;
    struct Case {
        uint32_t keyCode, modifiers;
        O outcome;
    };
    // Codes 51 and 117 remove and 53 cancels, with or without modifiers in these rows. For other
    // keys shift alone is not enough: code 0 is refused with shift but recorded with control and
    // shift.
    const Case cases[] = {
        {51, 0, O::remove}, {51, cmd, O::remove}, {117, sh, O::remove},     {53, 0, O::cancel},   {53, opt, O::cancel},
        {0, sh, O::refuse}, {0, 0, O::refuse},    {0, ctl | sh, O::record}, {45, opt, O::record}, {96, cmd, O::record},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortcutKeys::judge(c.keyCode, c.modifiers), c.outcome) << c.keyCode << " " << c.modifiers;
}

TEST(ShortcutKeys, CombinationsReadWithThisDesktopsKeyNames) {
    EXPECT_EQ(ShortcutKeys::text(KeyCombo::optionN()), "Alt+N");
    EXPECT_EQ(ShortcutKeys::text(KeyCombo{0, KeyCombo::controlBit | KeyCombo::shiftBit, "A"}), "Ctrl+Shift+A");
    // 0x1900 is control, option and command together (0x1000 + 0x800 + 0x100). The stored symbol
    // is not printed; the key reads as Enter.
    EXPECT_EQ(ShortcutKeys::text(KeyCombo{36, 0x1900 | KeyCombo::shiftBit, "\u21A9"}), "Ctrl+Alt+Shift+Super+Enter");
    EXPECT_EQ(ShortcutKeys::text(std::nullopt, "your shortcut"), "your shortcut");
}

TEST(SettingsReset, KeepsExactlyTheServicesBookkeeping) {
    auto defaults = std::make_shared<test::MemoryDefaultsStore>();
    // Written out here, not taken from the reset: a misspelt key there must fail.
    const std::vector<std::string_view> bookkeeping{"reminders.calendarID", "reminders.lastSync",
                                                    "tasks.deletedReminderIDs", "tasks.lastReminderCheck",
                                                    "focus.engine"};
    // Each value is made from its own key, so a value kept under the wrong key would show.
    for (std::string_view key : bookkeeping) defaults->set(key, JSONValue(std::string(key) + " value"));
    defaults->set("openOnHover", JSONValue(false));
    // A null entry has to go as well. Left in place it would mean no hot key, while a missing one
    // brings back the built-in combination.
    defaults->set("hotkeyToggle", JSONValue());
    defaults->set("calendars.root", JSONValue("~/cal"));
    SettingsReset::resetAll(*defaults);
    EXPECT_FALSE(defaults->has("openOnHover"));
    EXPECT_FALSE(defaults->has("hotkeyToggle"));
    EXPECT_FALSE(defaults->has("calendars.root"));
    // The count catches any further key that the reset left behind or added.
    EXPECT_EQ(defaults->values.size(), bookkeeping.size());
    for (std::string_view key : bookkeeping)
        EXPECT_EQ(defaults->object(key), JSONValue(std::string(key) + " value")) << key;
    // Keys that were never there are not made up.
    auto empty = std::make_shared<test::MemoryDefaultsStore>();
    SettingsReset::resetAll(*empty);
    for (std::string_view key : bookkeeping) EXPECT_FALSE(empty->has(key));
}

}  // namespace
}  // namespace brimlet
