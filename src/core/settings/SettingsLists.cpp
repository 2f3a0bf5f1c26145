/*
 * Turns the stored list of enabled tabs into the rows a user sees, and a toggle or drag back into
 * a list to store. No state is kept: each function reads the current list and returns a new one.
 * movedTabs builds its rows with displayedTabs, so its offsets count over enabled and disabled
 * tabs alike.
 */
#include "core/settings/SettingsLists.h"

#include <algorithm>

namespace brimlet::SettingsLists {

namespace {
template <class T>
bool contains(const std::vector<T>& list, T value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

std::vector<BrimletTab> displayedTabs(const std::vector<BrimletTab>& enabled) {
    std::vector<BrimletTab> rows;
    // A tab stored twice keeps only its first place.
    for (BrimletTab tab : enabled)
        if (!contains(rows, tab)) rows.push_back(tab);
    for (BrimletTab tab : allCases<BrimletTab>())
        if (!contains(rows, tab)) rows.push_back(tab);
    return rows;
}

std::optional<std::vector<BrimletTab>> toggledTab(const std::vector<BrimletTab>& enabled, BrimletTab tab, bool on) {
    if (on) {
        if (contains(enabled, tab)) return std::nullopt;
        std::vector<BrimletTab> out = enabled;
        out.push_back(tab);
        return out;
    }
    if (tab == BrimletTab::home) return std::nullopt;
    std::vector<BrimletTab> out = enabled;
    // Switching off a tab that is already off still returns a list, an unchanged copy.
    std::erase(out, tab);
    return out;
}

std::vector<BrimletTab> movedTabs(const std::vector<BrimletTab>& enabled, const std::set<size_t>& sources,
                                  size_t destination) {
    // With enabled {home, notes, tray}, sources {2} and destination 1, tray is lifted out, home
    // stays before and notes after, giving {home, tray, notes}.
    std::vector<BrimletTab> rows = displayedTabs(enabled);
    std::vector<BrimletTab> moved, before, after;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (sources.contains(i))
            moved.push_back(rows[i]);
        else if (i < destination)
            before.push_back(rows[i]);
        else
            after.push_back(rows[i]);
    }
    std::vector<BrimletTab> result = before;
    result.insert(result.end(), moved.begin(), moved.end());
    result.insert(result.end(), after.begin(), after.end());
    // Disabled rows took part only to make the offsets match the display.
    std::erase_if(result, [&](BrimletTab tab) { return !contains(enabled, tab); });
    return result;
}

std::vector<HomeWidget> toggledWidget(const std::vector<HomeWidget>& widgets, HomeWidget widget, bool on) {
    std::vector<HomeWidget> out = widgets;
    if (!on) {
        std::erase(out, widget);
        return out;
    }
    if (!contains(out, widget)) out.push_back(widget);
    std::vector<HomeWidget> ordered;
    // Rebuilding from allCases also drops duplicates; the off path above keeps the stored order.
    for (HomeWidget w : allCases<HomeWidget>())
        if (contains(out, w)) ordered.push_back(w);
    return ordered;
}

}  // namespace brimlet::SettingsLists
