#pragma once

#include <cstdint>
#include <functional>

#include "core/panel/Rect2D.h"
#include "core/settings/SettingTypes.h"
#include "core/settings/SettingsPane.h"
#include "core/storage/Signal.h"

namespace brimlet {

class Preferences;

// The state of one screen's panel, and the only place where a panel opens or
// closes. Views observe the change signals and animate what changed: the
// status with the spring, the tab and the hover with the quick spring.
class BrimletViewModel {
public:
    enum class Status { closed, open };

    BrimletViewModel(uint32_t screenID, Size2D brimletSize, bool hasHardwareBrimlet, Preferences& prefs);
    BrimletViewModel(const BrimletViewModel&) = delete;
    BrimletViewModel& operator=(const BrimletViewModel&) = delete;

    Status status() const { return status_; }
    bool isOpen() const { return status_ == Status::open; }
    BrimletTab tab() const { return tab_; }
    bool isHovering() const { return isHovering_; }
    bool isDropTargeted() const { return isDropTargeted_; }
    bool isPinned() const { return isPinned_; }
    Size2D brimletSize() const { return brimletSize_; }
    bool hasHardwareBrimlet() const { return hasHardwareBrimlet_; }
    Size2D panelSize() const { return panelSize_; }
    uint32_t screenID() const { return screenID_; }
    Preferences& prefs() const { return prefs_; }
    // The window: the body plus the shadow padding left, right and below.
    Size2D windowSize() const;

    void setHovering(bool hovering);
    void setDropTargeted(bool targeted);
    void setPinned(bool pinned);

    // Opens a closed panel, optionally on a visible tab; on an open panel only
    // switches to the given visible tab. A tab that is not visible is ignored.
    void open(std::optional<BrimletTab> tab = std::nullopt);
    // Closes an open panel and clears its pin, drop and drag marks.
    void close();
    // Switches the tab, open or closed, and remembers it as lastTab.
    void select(BrimletTab tab);
    // Next (+1) or previous (−1) visible tab, wrapping around.
    void cycleTab(int step);

    bool openedByDrag = false;
    std::function<void(Status)> onStatusChange;
    std::function<void()> openSettings;
    // The settings window on one pane, for views whose settings have a pane of their own.
    std::function<void(SettingsPane)> openSettingsPane;
    // A haptic tap for the tab cycling; haptics do nothing on this platform
    // unless the application sets one.
    std::function<void()> hapticTap;

    // Fired after the value changed.
    Signal<Status>& statusChanged() { return statusChanged_; }
    Signal<BrimletTab>& tabChanged() { return tabChanged_; }
    Signal<bool>& hoveringChanged() { return hoveringChanged_; }
    Signal<bool>& dropTargetedChanged() { return dropTargetedChanged_; }
    Signal<bool>& pinnedChanged() { return pinnedChanged_; }

    static Size2D baseSize(PanelSize size);
    static Size2D panelSizeFor(PanelSize size, Size2D brimlet);

private:
    bool isVisible(BrimletTab tab) const;
    BrimletTab firstVisibleTab() const;
    void assignTab(BrimletTab tab);

    Preferences& prefs_;
    uint32_t screenID_;
    Size2D brimletSize_;
    bool hasHardwareBrimlet_;
    Size2D panelSize_;
    Status status_ = Status::closed;
    BrimletTab tab_ = BrimletTab::home;
    bool isHovering_ = false;
    bool isDropTargeted_ = false;
    bool isPinned_ = false;

    Signal<Status> statusChanged_;
    Signal<BrimletTab> tabChanged_;
    Signal<bool> hoveringChanged_;
    Signal<bool> dropTargetedChanged_;
    Signal<bool> pinnedChanged_;
};

}  // namespace brimlet
