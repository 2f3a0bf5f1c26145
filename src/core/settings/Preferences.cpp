#include "core/settings/Preferences.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <mutex>

namespace brimlet {

namespace {

// How each kind of setting is read from and written to the store.
template <class T>
struct PreferenceCoding {
    // Lists and optional records: structured JSON; anything undecodable gives the default.
    static T read(const std::optional<JSONValue>& stored, const T& fallback) {
        if (!stored) return fallback;
        auto decoded = fromJSON<T>(*stored);
        return decoded ? std::move(*decoded) : fallback;
    }
    static std::optional<JSONValue> write(const T& value) { return toJSON(value); }
};

template <>
struct PreferenceCoding<bool> {
    static bool read(const std::optional<JSONValue>& stored, bool fallback) {
        if (!stored) return fallback;
        if (const bool* b = stored->asBool()) return *b;
        // A number counts only when it converts without loss.
        if (const double* d = stored->asNumber()) {
            if (*d == 0) return false;
            if (*d == 1) return true;
        }
        return fallback;
    }
    static std::optional<JSONValue> write(bool value) { return JSONValue(value); }
};

template <>
struct PreferenceCoding<double> {
    static double read(const std::optional<JSONValue>& stored, double fallback) {
        if (!stored) return fallback;
        if (const double* d = stored->asNumber()) return *d;
        return fallback;
    }
    // A non-finite number cannot be stored as JSON: the key keeps its old content.
    static std::optional<JSONValue> write(double value) {
        if (!std::isfinite(value)) return std::nullopt;
        return JSONValue(value);
    }
};

template <>
struct PreferenceCoding<int64_t> {
    static int64_t read(const std::optional<JSONValue>& stored, int64_t fallback) {
        if (!stored) return fallback;
        const double* d = stored->asNumber();
        if (!d) return fallback;
        auto value = JSONCoding<int64_t>::checkedInteger(*d);
        return value ? *value : fallback;
    }
    static std::optional<JSONValue> write(int64_t value) { return JSONValue(static_cast<double>(value)); }
};

template <StringEnum E>
struct PreferenceCoding<E> {
    // Exact raw value only; the stored text is not rewritten when it fails.
    static E read(const std::optional<JSONValue>& stored, E fallback) {
        if (!stored || !stored->asString()) return fallback;
        return enumFromRaw<E>(*stored->asString()).value_or(fallback);
    }
    static std::optional<JSONValue> write(E value) { return JSONValue(std::string(rawValue(value))); }
};

// A hot key: a stored value of any kind is the user's choice, so one that
// does not decode is no hot key; only a missing key takes the built-in one.
template <>
struct PreferenceCoding<std::optional<KeyCombo>> {
    static std::optional<KeyCombo> read(const std::optional<JSONValue>& stored,
                                        const std::optional<KeyCombo>& fallback) {
        if (!stored) return fallback;
        auto decoded = fromJSON<KeyCombo>(*stored);
        if (!decoded) return std::nullopt;
        return std::move(*decoded);
    }
    static std::optional<JSONValue> write(const std::optional<KeyCombo>& value) { return toJSON(value); }
};

// The range each numeric setting's control offers. A value read from the
// file is held to it, so a hand-edited 1e9 never reaches a window's size or
// a list's length; the stored text is left as it is.
struct NumericRange {
    std::string_view key;
    double low, high;
};
constexpr NumericRange numericRanges[] = {
    {"hoverDelay", 0, 0.8},
    {"closeDelay", 0.1, 2.0},
    {"simulatedBrimletWidth", 120, 280},
    {"agentWaitSeconds", 30, 600},
    {"clipboardLimit", 50, 1000},
    {"focusDefaultMinutes", 1, 180},
    {"focusAmbientVolume", 0.05, 1.0},
};

template <class T>
T withinRange(std::string_view key, T value) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int64_t>) {
        for (const auto& range : numericRanges)
            if (range.key == key)
                return std::clamp(value, static_cast<T>(range.low), static_cast<T>(range.high));
    }
    return value;
}

std::vector<std::string> tabNames(const std::vector<BrimletTab>& tabs) {
    std::vector<std::string> out;
    for (BrimletTab tab : tabs) out.emplace_back(rawValue(tab));
    return out;
}

std::vector<BrimletTab> allTabs() {
    constexpr auto cases = allCases<BrimletTab>();
    return std::vector<BrimletTab>(cases.begin(), cases.end());
}

std::shared_ptr<DefaultsStore>& overrideStore() {
    static std::shared_ptr<DefaultsStore> store;
    return store;
}

}  // namespace

Preferences::Preferences(std::shared_ptr<DefaultsStore> defaults) : defaults_(std::move(defaults)) {
    DefaultsBatch batch(*defaults_);

#define BRIMLET_PREFERENCE_READ(Type, name, Name, fallback) \
    name##_ = withinRange<Type>(#name, PreferenceCoding<Type>::read(defaults_->object(#name), fallback));
    BRIMLET_PREFERENCES(BRIMLET_PREFERENCE_READ)
#undef BRIMLET_PREFERENCE_READ

    migrateTabs();

    // From the first launch on, the built-in hot keys are stored, and an
    // absent one is stored as null.
    setHotkeyToggle(hotkeyToggle_);
    setHotkeyClipboard(hotkeyClipboard_);
    setHotkeyTray(hotkeyTray_);
    setHotkeyFocus(hotkeyFocus_);
    setHotkeyBookmark(hotkeyBookmark_);

    if (enabledTabs_.empty()) setEnabledTabs({BrimletTab::home});
    defaults_->set("enabledTabs", toJSON(enabledTabs_));
    defaults_->set(knownTabsKey, toJSON(tabNames(allTabs())));
}

void Preferences::migrateTabs() {
    auto storedEnabled = defaults_->object("enabledTabs");
    bool hadEnabled = storedEnabled && !storedEnabled->isNull() && !storedEnabled->isBool() &&
                      !storedEnabled->isNumber() && !storedEnabled->isString();
    std::vector<BrimletTab> enabled = PreferenceCoding<std::vector<BrimletTab>>::read(
        hadEnabled ? storedEnabled : std::nullopt, BrimletTabInfo::defaultEnabled());

    std::vector<BrimletTab> baseline = hadEnabled ? BrimletTabInfo::firstReleaseTabs() : allTabs();
    std::vector<std::string> known =
        PreferenceCoding<std::vector<std::string>>::read(defaults_->object(knownTabsKey), tabNames(baseline));

    for (BrimletTab tab : BrimletTabInfo::defaultEnabled()) {
        bool isKnown = std::find(known.begin(), known.end(), rawValue(tab)) != known.end();
        bool isEnabled = std::find(enabled.begin(), enabled.end(), tab) != enabled.end();
        if (!isKnown && !isEnabled) enabled.push_back(tab);
    }
    enabledTabs_ = std::move(enabled);
}

#define BRIMLET_PREFERENCE_SETTER(Type, name, Name, fallback)                                            \
    void Preferences::set##Name(Type value) {                                                            \
        willChange_.emit();                                                                              \
        name##Changed_.emit(value);                                                                      \
        name##_ = std::move(value);                                                                      \
        if (auto json = PreferenceCoding<Type>::write(name##_)) defaults_->set(#name, std::move(*json)); \
    }
BRIMLET_PREFERENCES(BRIMLET_PREFERENCE_SETTER)
#undef BRIMLET_PREFERENCE_SETTER

void Preferences::reloadFromStore() {
#define BRIMLET_PREFERENCE_RELOAD(Type, name, Name, fallback)                       \
    {                                                                               \
        Type stored = PreferenceCoding<Type>::read(defaults_->object(#name), fallback); \
        if (!(stored == name##_)) {                                                 \
            willChange_.emit();                                                     \
            name##Changed_.emit(stored);                                            \
            name##_ = std::move(stored);                                            \
        }                                                                           \
    }
    BRIMLET_PREFERENCES(BRIMLET_PREFERENCE_RELOAD)
#undef BRIMLET_PREFERENCE_RELOAD
}

std::vector<BrimletTab> Preferences::visibleTabs() const {
    if (enabledTabs_.empty()) return {BrimletTab::home};
    return enabledTabs_;
}

void Preferences::enableTab(BrimletTab tab) {
    if (std::find(enabledTabs_.begin(), enabledTabs_.end(), tab) != enabledTabs_.end()) return;
    auto tabs = enabledTabs_;
    tabs.push_back(tab);
    setEnabledTabs(std::move(tabs));
}

std::vector<HomeWidget> Preferences::defaultHomeWidgets() {
    return {HomeWidget::media, HomeWidget::calendar, HomeWidget::mirror};
}

std::vector<std::string> Preferences::defaultExcludedApps() {
    return {"com.1password.1password", "com.agilebits.onepassword7", "com.apple.keychainaccess",
            "com.bitwarden.desktop", "com.lastpass.LastPass", "com.dashlane.dashlanephonefinal",
            // The same password managers and the keyring on Linux desktops: their
            // desktop-file ids, and the window classes of builds without one.
            "1password", "1Password", "bitwarden", "Bitwarden", "org.gnome.seahorse.Application", "Seahorse"};
}

void Preferences::setDefaultsOverride(std::shared_ptr<DefaultsStore> store) {
    overrideStore() = std::move(store);
}

Preferences& Preferences::shared() {
    static Preferences* instance = [] {
        std::shared_ptr<DefaultsStore> store = overrideStore();
        if (!store) store = JSONDefaultsStore::domain(standardDomain);
        return new Preferences(std::move(store));  // lives until the process ends
    }();
    return *instance;
}

}  // namespace brimlet
