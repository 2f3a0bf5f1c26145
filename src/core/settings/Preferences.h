/*
 * Declares the settings once, as rows of a macro list, and expands that list into the accessors,
 * change signals and fields of one class. Creation reads each row from the store into its field,
 * so getters answer from memory and don't touch the store. A setter announces the new value, then
 * updates the field, then hands it to the store. When the file changes from outside, the store has
 * to be reloaded first and reloadFromStore() called after it, because the latter only compares the
 * fields with what the store holds in memory.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/focus/FocusSound.h"
#include "core/settings/DefaultsStore.h"
#include "core/settings/SettingTypes.h"
#include "core/storage/Signal.h"
#include "core/weather/WeatherPlace.h"

namespace brimlet {

// X(type, name, Name, default): the 65 settings in declaration order. The key
// in the store is the property name.
#define BRIMLET_PREFERENCES(X)                                                                                    \
    X(bool, openOnHover, OpenOnHover, true)                                                                       \
    X(double, hoverDelay, HoverDelay, 0.12)                                                                       \
    X(bool, closeOnMouseExit, CloseOnMouseExit, true)                                                             \
    X(double, closeDelay, CloseDelay, 0.3)                                                                        \
    X(bool, swipeGestures, SwipeGestures, true)                                                                   \
    X(bool, swipeTracks, SwipeTracks, true)                                                                       \
    X(bool, openTrayOnDrag, OpenTrayOnDrag, true)                                                                 \
    X(bool, hideInFullScreen, HideInFullScreen, true)                                                             \
    X(bool, haptics, Haptics, true)                                                                               \
    X(DisplayMode, displayMode, DisplayMode, DisplayMode::brimletedOrPrimary)                                     \
    X(PanelSize, panelSize, PanelSize, PanelSize::regular)                                                        \
    X(double, simulatedBrimletWidth, SimulatedBrimletWidth, 190.0)                                                \
    X(bool, showIdleSimulatedBrimlet, ShowIdleSimulatedBrimlet, true)                                             \
    X(AccentChoice, accent, Accent, AccentChoice::blue)                                                           \
    X(bool, tintWithArtwork, TintWithArtwork, true)                                                               \
    X(bool, showVisualizer, ShowVisualizer, true)                                                                 \
    X(bool, showMenuBarIcon, ShowMenuBarIcon, true)                                                               \
    X(std::vector<BrimletTab>, enabledTabs, EnabledTabs, BrimletTabInfo::defaultEnabled())                        \
    X(bool, rememberLastTab, RememberLastTab, true)                                                               \
    X(BrimletTab, defaultTab, DefaultTab, BrimletTab::home)                                                       \
    X(BrimletTab, lastTab, LastTab, BrimletTab::home)                                                             \
    X(std::vector<HomeWidget>, homeWidgets, HomeWidgets, Preferences::defaultHomeWidgets())                       \
    X(bool, liveMedia, LiveMedia, true)                                                                           \
    X(bool, liveFocus, LiveFocus, true)                                                                           \
    X(bool, liveAgents, LiveAgents, true)                                                                         \
    X(bool, trackChangePeek, TrackChangePeek, true)                                                               \
    X(bool, chargingPeek, ChargingPeek, true)                                                                     \
    X(bool, lowBatteryPeek, LowBatteryPeek, true)                                                                 \
    X(bool, calendarPeek, CalendarPeek, true)                                                                     \
    X(bool, reminderPeek, ReminderPeek, true)                                                                     \
    X(bool, screenshotPeek, ScreenshotPeek, true)                                                                 \
    X(bool, agentFinishPeek, AgentFinishPeek, true)                                                               \
    X(bool, agentAttentionPeek, AgentAttentionPeek, true)                                                         \
    X(bool, agentApprovals, AgentApprovals, true)                                                                 \
    X(double, agentWaitSeconds, AgentWaitSeconds, 120.0)                                                          \
    X(bool, agentOpenOnApproval, AgentOpenOnApproval, true)                                                       \
    X(bool, agentNotify, AgentNotify, false)                                                                      \
    X(MediaSource, mediaSource, MediaSource, MediaSource::automatic)                                              \
    X(bool, trayCopyFiles, TrayCopyFiles, false)                                                                  \
    X(bool, clipboardEnabled, ClipboardEnabled, true)                                                             \
    X(int64_t, clipboardLimit, ClipboardLimit, 200)                                                               \
    X(bool, clipboardIgnoreConcealed, ClipboardIgnoreConcealed, true)                                             \
    X(bool, clipboardPersist, ClipboardPersist, true)                                                             \
    X(bool, clipboardPasteOnSelect, ClipboardPasteOnSelect, false)                                                \
    X(std::vector<std::string>, clipboardExcludedApps, ClipboardExcludedApps, Preferences::defaultExcludedApps()) \
    X(int64_t, focusDefaultMinutes, FocusDefaultMinutes, 25)                                                      \
    X(bool, focusSound, FocusSound, true)                                                                         \
    X(bool, focusNotify, FocusNotify, true)                                                                       \
    X(FocusSound, focusAmbient, FocusAmbient, FocusSound::off)                                                    \
    X(double, focusAmbientVolume, FocusAmbientVolume, 0.5)                                                        \
    X(bool, focusAmbientWithTimer, FocusAmbientWithTimer, true)                                                   \
    X(bool, keepAwakeWithTimer, KeepAwakeWithTimer, false)                                                        \
    X(bool, keepAwakeDisplay, KeepAwakeDisplay, true)                                                             \
    X(bool, remindersSync, RemindersSync, false)                                                                  \
    X(bool, calendarShowAllDay, CalendarShowAllDay, true)                                                         \
    X(bool, calendarShowReminders, CalendarShowReminders, true)                                                   \
    X(bool, weatherUseLocation, WeatherUseLocation, false)                                                        \
    X(std::optional<WeatherPlace>, weatherPlace, WeatherPlace, std::nullopt)                                      \
    X(WeatherUnitChoice, weatherUnit, WeatherUnit, WeatherUnitChoice::automatic)                                  \
    X(std::optional<KeyCombo>, hotkeyToggle, HotkeyToggle, KeyCombo::optionN())                                   \
    X(std::optional<KeyCombo>, hotkeyClipboard, HotkeyClipboard, KeyCombo::optionV())                             \
    X(std::optional<KeyCombo>, hotkeyTray, HotkeyTray, std::nullopt)                                              \
    X(std::optional<KeyCombo>, hotkeyFocus, HotkeyFocus, std::nullopt)                                            \
    X(std::optional<KeyCombo>, hotkeyBookmark, HotkeyBookmark, std::nullopt)                                      \
    X(bool, hasLaunchedBefore, HasLaunchedBefore, false)

// The user's settings: every value read once at creation and written back on
// every assignment. Services subscribe to a property's own stream
// (`<name>Changed()`); views to `willChange()`. Both fire before the value is
// stored, so subscribers that need the stored value act on a later turn.
class Preferences {
public:
    // The store must not be null, as it is used at once. Numbers are clamped while being read: a
    // stored hoverDelay of 5 becomes 0.8 in the field, while the store keeps 5 until the setter
    // runs. The tabs are migrated next, and only then is the list of known tabs overwritten, since
    // the migration compares against the old one. All this happens in one batch, so the first
    // launch doesn't cause a write for each key.
    explicit Preferences(std::shared_ptr<DefaultsStore> defaults);

    // The one instance: over `defaultsOverride` when set before first use,
    // else the standard domain "app.brimletbrimlet".
    static Preferences& shared();
    // Has to run before the first call of shared(), which picks its store once; a later call
    // doesn't move the existing instance to another store. Passing null leaves the standard domain
    // in use.
    static void setDefaultsOverride(std::shared_ptr<DefaultsStore> store);
    // Also the file's base name, since the domain gets ".json" appended. With another value the
    // settings already saved would no longer be found.
    static constexpr std::string_view standardDomain = "app.brimletbrimlet";
    // Holds the names of all tabs that existed at the last start. It isn't a row of the list
    // above, so it has no accessor or signal. Without it, a tab the user turned off looks the same
    // as one that is new in this release.
    static constexpr std::string_view knownTabsKey = "knownTabs";

    // Writing a setting's key straight to the store skips the signals and leaves the field as it
    // was until reloadFromStore() runs.
    DefaultsStore& defaults() const { return *defaults_; }
    // Carries no value and doesn't say which setting is about to change. Setters don't compare, so
    // assigning the value already held still fires it; a reload fires it only for settings that
    // differ.
    Signal<>& willChange() { return willChange_; }

// The row for hoverDelay becomes hoverDelay(), setHoverDelay(double) and hoverDelayChanged(). The
// getter returns a reference to the field, so a caller that wants to keep the old value across an
// assignment must copy it. Inside a handler the getter still gives the old value; the new one is
// the signal's argument.
#define BRIMLET_PREFERENCE_ACCESSORS(Type, name, Name, fallback) \
    const Type& name() const {                                   \
        return name##_;                                          \
    }                                                            \
    void set##Name(Type value);                                  \
    Signal<Type>& name##Changed() {                              \
        return name##Changed_;                                   \
    }
    // A new row is enough to get a setting declared, read, stored and reloaded, but a numeric one
    // is only clamped when its name is also in numericRanges in Preferences.cpp. A type with a
    // comma outside parentheses, such as a map, would be split into two macro arguments and needs
    // an alias.
    BRIMLET_PREFERENCES(BRIMLET_PREFERENCE_ACCESSORS)
#undef BRIMLET_PREFERENCE_ACCESSORS

    // Reads every value from the store again (after another process changed
    // its file) and announces each one that changed, as an assignment does,
    // without writing anything back.
    void reloadFromStore();

    // enabledTabs, or just home while it is empty.
    std::vector<BrimletTab> visibleTabs() const;
    // Appends the tab when it is not enabled; otherwise changes nothing.
    void enableTab(BrimletTab tab);

    // Static because the constructor evaluates it as a fallback while the fields are still being
    // filled.
    static std::vector<HomeWidget> defaultHomeWidgets();
    // Used whole or not at all: a stored list replaces it and isn't merged with it. The
    // constructor doesn't store it, so an id added here reaches users who never changed the list,
    // but not those who did.
    static std::vector<std::string> defaultExcludedApps();

private:
    // Appends default tabs that are neither known nor enabled. If the stored tabs are home and
    // notes and the known list lacks only one default tab, that tab is added, while calendar,
    // known but not enabled, stays off. When no known list is stored, the first release's tabs
    // stand in for it if enabled tabs were stored, otherwise all tabs do, so nothing is added.
    void migrateTabs();

    // The instance from shared() is never deleted, so its store isn't destroyed and doesn't flush
    // by itself at exit. With a write scheduler set, the owner has to flush before the process
    // ends.
    std::shared_ptr<DefaultsStore> defaults_;
    // Fires ahead of the setting's own signal, and once per changed setting: a reload that finds
    // three differences fires it three times.
    Signal<> willChange_;

// The fields have no initial value here; the default in the row is applied by the constructor's
// read. Code added to the constructor must therefore not use a getter before those reads are done.
#define BRIMLET_PREFERENCE_FIELDS(Type, name, Name, fallback) \
    Type name##_;                                             \
    Signal<Type> name##Changed_;
    // Same rows as the accessors, so a setting can't have one without the other.
    BRIMLET_PREFERENCES(BRIMLET_PREFERENCE_FIELDS)
#undef BRIMLET_PREFERENCE_FIELDS
};

}  // namespace brimlet
