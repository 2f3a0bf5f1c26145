/*
 * Supplies the fixed texts of the settings window: titles and symbols from one table, and the
 * grouping of panes in the sidebar. title() and symbol() index the table by the enum value, and
 * windowTitle() goes through title(). A new pane therefore needs an enumerator, a table row at the
 * same position and, if it is to be listed, a place in sidebar().
 */
#include "core/settings/SettingsPane.h"

namespace brimlet::SettingsPaneInfo {

namespace {
struct Entry {
    std::string_view title;
    std::string_view symbol;
};
constexpr Entry kEntries[] = {
    {"Welcome", "hand.wave.fill"},
    {"General", "gearshape.fill"},
    {"Appearance", "paintpalette.fill"},
    {"Tabs & Widgets", "square.grid.2x2.fill"},
    {"Live Activities", "sparkles"},
    {"Media", "music.note"},
    {"Tray & AirDrop", "tray.full.fill"},
    {"Clipboard", "doc.on.clipboard.fill"},
    {"Focus & Tasks", "timer"},
    {"Calendar", "calendar"},
    {"Weather", ""},
    {"Shortcuts", "square.stack.3d.up.fill"},
    {"Coding Agents", "terminal.fill"},
    {"Keyboard", "keyboard.fill"},
    {"Permissions", "lock.shield.fill"},
    {"AI & Automation", "wand.and.stars"},
    {"About", "info.circle.fill"},
};
// Compares the lengths only: two swapped rows would still compile and show the wrong titles.
static_assert(std::size(kEntries) == allCases<SettingsPane>().size());
}  // namespace

std::string_view title(SettingsPane pane) {
    return kEntries[static_cast<size_t>(pane)].title;
}

std::string_view symbol(SettingsPane pane) {
    return kEntries[static_cast<size_t>(pane)].symbol;
}

const std::vector<Section>& sidebar() {
    using P = SettingsPane;
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const std::vector<Section> sections{
        {"", {P::welcome}},
        {"Brimlet", {P::general, P::appearance, P::tabs, P::live}},
        {"Features", {P::media, P::tray, P::clipboard, P::focus, P::calendar, P::shortcuts, P::agents}},
        {"System", {P::hotkeys, P::permissions, P::ai, P::about}},
    };
    return sections;
}

std::string_view windowTitle(std::optional<SettingsPane> selection) {
    return title(selection.value_or(SettingsPane::general));
}

}  // namespace brimlet::SettingsPaneInfo
