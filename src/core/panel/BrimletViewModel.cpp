/*
 * Holds one panel's status, tab, hover, drop and pin state and signals observers once a value has
 * changed. Setting a value it already has emits nothing. The visible tabs are read from the
 * preferences again whenever they are needed, so a tab hidden in the meantime is noticed on the
 * next open().
 */
#include "core/panel/BrimletViewModel.h"

#include <algorithm>

#include "core/panel/BrimletMetrics.h"
#include "core/settings/Preferences.h"

namespace brimlet {

Size2D BrimletViewModel::baseSize(PanelSize size) {
    switch (size) {
        case PanelSize::compact:
            return {580, 214};
        case PanelSize::regular:
            return {660, 244};
        case PanelSize::large:
            return {760, 290};
    }
    return {660, 244};
}

Size2D BrimletViewModel::panelSizeFor(PanelSize size, Size2D brimlet) {
    Size2D base = baseSize(size);
    // Only cut-out height beyond 32 is added. A regular panel on a 220 by 38 cut-out becomes
    // max(660, 680) = 680 wide and 244 + 6 = 250 high.
    return {std::max(base.width, brimlet.width + 460), base.height + std::max(0.0, brimlet.height - 32)};
}

BrimletViewModel::BrimletViewModel(uint32_t screenID, Size2D brimletSize, bool hasHardwareBrimlet, Preferences& prefs)
    : prefs_(prefs),
      screenID_(screenID),
      brimletSize_(brimletSize),
      hasHardwareBrimlet_(hasHardwareBrimlet),
      panelSize_(panelSizeFor(prefs.panelSize(), brimletSize)) {
    BrimletTab start = prefs_.rememberLastTab() ? prefs_.lastTab() : prefs_.defaultTab();
    tab_ = isVisible(start) ? start : firstVisibleTab();
}

Size2D BrimletViewModel::windowSize() const {
    return {panelSize_.width + 2 * BrimletMetrics::shadowPadding, panelSize_.height + BrimletMetrics::shadowPadding};
}

bool BrimletViewModel::isVisible(BrimletTab tab) const {
    auto tabs = prefs_.visibleTabs();
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

BrimletTab BrimletViewModel::firstVisibleTab() const {
    auto tabs = prefs_.visibleTabs();
    // With no visible tab at all this still answers home, so tab_ can then hold a tab that
    // isVisible() rejects.
    return tabs.empty() ? BrimletTab::home : tabs.front();
}

void BrimletViewModel::assignTab(BrimletTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    tabChanged_.emit(tab_);
}

void BrimletViewModel::setHovering(bool hovering) {
    if (hovering == isHovering_) return;
    isHovering_ = hovering;
    hoveringChanged_.emit(hovering);
}

void BrimletViewModel::setDropTargeted(bool targeted) {
    if (targeted == isDropTargeted_) return;
    isDropTargeted_ = targeted;
    dropTargetedChanged_.emit(targeted);
}

void BrimletViewModel::setPinned(bool pinned) {
    if (pinned == isPinned_) return;
    isPinned_ = pinned;
    pinnedChanged_.emit(pinned);
}

void BrimletViewModel::open(std::optional<BrimletTab> tab) {
    if (tab && isVisible(*tab)) select(*tab);
    // Also runs on an open panel, since the current tab may have been hidden meanwhile. It goes
    // through assignTab, not select, so the fallback does not overwrite the remembered last tab.
    if (!isVisible(tab_)) assignTab(firstVisibleTab());
    if (status_ != Status::closed) return;
    status_ = Status::open;
    statusChanged_.emit(status_);
    if (onStatusChange) onStatusChange(status_);
}

void BrimletViewModel::close() {
    if (status_ != Status::open) return;
    openedByDrag = false;
    // The pin is cleared before the status changes and the drop mark after it, so pin observers
    // still see an open panel and drop observers a closed one.
    setPinned(false);
    status_ = Status::closed;
    setDropTargeted(false);
    statusChanged_.emit(status_);
    // The default tab is not checked for visibility here; the next open() replaces it if it is
    // hidden.
    if (!prefs_.rememberLastTab()) assignTab(prefs_.defaultTab());
    if (onStatusChange) onStatusChange(status_);
}

void BrimletViewModel::select(BrimletTab tab) {
    if (tab == tab_) return;
    assignTab(tab);
    prefs_.setLastTab(tab);
}

void BrimletViewModel::cycleTab(int step) {
    auto tabs = prefs_.visibleTabs();
    auto it = std::find(tabs.begin(), tabs.end(), tab_);
    if (it == tabs.end()) return;
    int count = static_cast<int>(tabs.size());
    int position = static_cast<int>(it - tabs.begin());
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 4 tabs, position 0 and step −1 this gives −1 + 4 = 3, the last tab.
    int next = ((position + step) % count + count) % count;
    select(tabs[static_cast<size_t>(next)]);
    if (hapticTap) hapticTap();
}

}  // namespace brimlet
