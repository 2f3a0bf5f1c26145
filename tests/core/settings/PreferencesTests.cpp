/*
 * Runs the settings layer against two stores: one in memory, whose values and write counts are
 * inspected directly, and one backed by a JSON file in a temporary folder. Many tests put raw JSON
 * under string keys, build Preferences on the store, and compare the typed getters with what the
 * store holds afterwards, so reading and writing back are both covered. Raw values go in before
 * Preferences is built, because defaults and tab migration are applied at creation. Later changes
 * to the file arrive in two steps, first the store's reload() and then reloadFromStore().
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::MemoryDefaultsStore;

// Builds the array of strings that the store keeps for a tab list. It takes raw names instead of
// enum values so that a test can also store a name that is no tab.
JSONValue tabsJSON(std::initializer_list<const char*> names) {
    JSONValue::Array out;
    for (const char* n : names) out.emplace_back(n);
    return JSONValue(std::move(out));
}

// Gives a braced list its vector type, since a bare one cannot be deduced as an EXPECT_EQ
// argument.
std::vector<BrimletTab> tabs(std::initializer_list<BrimletTab> list) {
    return list;
}

TEST(Preferences, FreshStoreGetsDefaultsAndTheWritesAtCreation) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs(store);

    EXPECT_TRUE(prefs.openOnHover());
    EXPECT_DOUBLE_EQ(prefs.hoverDelay(), 0.12);
    EXPECT_EQ(prefs.displayMode(), DisplayMode::brimletedOrPrimary);
    EXPECT_EQ(prefs.clipboardLimit(), 200);
    EXPECT_EQ(prefs.focusAmbient(), FocusSound::off);
    EXPECT_EQ(prefs.homeWidgets(),
              (std::vector<HomeWidget>{HomeWidget::media, HomeWidget::calendar, HomeWidget::mirror}));
    // The six password managers, and their Linux desktop ids and window classes.
    EXPECT_EQ(prefs.clipboardExcludedApps().size(), 12u);
    auto excluded = prefs.clipboardExcludedApps();
    for (const char* id : {"com.bitwarden.desktop", "bitwarden", "1Password", "org.gnome.seahorse.Application"})
        EXPECT_NE(std::find(excluded.begin(), excluded.end(), id), excluded.end()) << id;
    EXPECT_FALSE(prefs.weatherPlace());
    EXPECT_EQ(prefs.enabledTabs(), BrimletTabInfo::defaultEnabled());
    // One fewer than the eleven names in knownTabs below: a tab can be known without being enabled
    // by default.
    EXPECT_EQ(prefs.enabledTabs().size(), 10u);

    EXPECT_EQ(store->values["hotkeyToggle"], JSONValue::object({{"keyCode", 45}, {"modifiers", 2048}, {"key", "N"}}));
    EXPECT_EQ(store->values["hotkeyClipboard"], JSONValue::object({{"keyCode", 9}, {"modifiers", 2048}, {"key", "V"}}));
    // These three have no built-in combination and are stored as null, which stands for no hot
    // key.
    for (const char* key : {"hotkeyTray", "hotkeyFocus", "hotkeyBookmark"})
        EXPECT_EQ(store->values[key], JSONValue()) << key;
    EXPECT_EQ(store->values["knownTabs"], tabsJSON({"home", "tray", "calendar", "tasks", "notes", "focus", "clipboard",
                                                    "saved", "mirror", "shortcuts", "agents"}));
    // A new setting that writes itself at creation changes this count.
    EXPECT_EQ(store->values.size(), 7u) << "nothing else is written at creation";
}

TEST(Preferences, TabMigration) {
    struct Case {
        const char* name;
        // An empty optional leaves the key out of the store, which is a different case from
        // storing an empty array.
        std::optional<JSONValue> enabled;
        std::optional<JSONValue> known;
        std::vector<BrimletTab> expected;
    };
    using enum BrimletTab;
    // The known list decides which tabs count as new. With only home known, the nine from tray to
    // shortcuts are appended and agents stays out. With no known list only saved is new, so home
    // and tasks become home, tasks, saved.
    Case cases[] = {
        {"before knownTabs existed: saved is added once", tabsJSON({"home", "tasks"}), std::nullopt,
         tabs({home, tasks, saved})},
        {"user removed saved since", tabsJSON({"home", "tasks"}),
         tabsJSON({"home", "tray", "calendar", "tasks", "notes", "focus", "clipboard", "saved", "mirror", "shortcuts",
                   "agents"}),
         tabs({home, tasks})},
        {"empty list from before knownTabs gains only saved", JSONValue::Array{}, std::nullopt, tabs({saved})},
        {"a name that is no tab: whole default", tabsJSON({"home", "nope"}), std::nullopt,
         BrimletTabInfo::defaultEnabled()},
        {"agents never added by migration", tabsJSON({"home"}), tabsJSON({"home"}),
         tabs({home, tray, calendar, tasks, notes, focus, clipboard, saved, mirror, shortcuts})},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<MemoryDefaultsStore>();
        if (c.enabled) store->values["enabledTabs"] = *c.enabled;
        if (c.known) store->values["knownTabs"] = *c.known;
        Preferences prefs(store);
        EXPECT_EQ(prefs.enabledTabs(), c.expected) << c.name;
        // The migrated list has to be in the store as well, not just in the getter.
        EXPECT_EQ(fromJSON<std::vector<BrimletTab>>(store->values["enabledTabs"]), c.expected) << c.name;
    }
}

TEST(Preferences, EmptyEnabledTabsIsWrittenBackAsHome) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    store->values["enabledTabs"] = JSONValue::Array{};
    // With all eleven names known, migration has nothing to add and the list is still empty when
    // it is corrected. Without this key it would gain saved instead of home.
    store->values["knownTabs"] = tabsJSON(
        {"home", "tray", "calendar", "tasks", "notes", "focus", "clipboard", "saved", "mirror", "shortcuts", "agents"});
    Preferences prefs(store);
    EXPECT_EQ(prefs.enabledTabs(), tabs({BrimletTab::home}));
    EXPECT_EQ(store->values["enabledTabs"], tabsJSON({"home"}));
}

TEST(Preferences, StoredValuesAndTheirFallbacks) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    // Raw names are matched exactly, case included, so this reads as the default mode.
    store->values["displayMode"] = "ALL";
    store->values["panelSize"] = "large";
    // A number stored as text is not converted: the default 0.12 is read, not 0.5.
    store->values["hoverDelay"] = "0.5";
    store->values["closeDelay"] = 1.25;
    // A fraction does not fit a whole-number setting and is not rounded to 2 or 3; the default 200
    // is read.
    store->values["clipboardLimit"] = 2.5;
    store->values["focusDefaultMinutes"] = 50;
    // Numbers are accepted for switches. Zero reads as false here although the default is true, so
    // it was decoded and not replaced.
    store->values["openOnHover"] = 0;
    store->values["haptics"] = 2;
    // A stored null means the user has no hot key. Only a key that is absent, as hotkeyClipboard
    // is here, gets the built-in combination.
    store->values["hotkeyToggle"] = JSONValue();
    store->values["hotkeyTray"] = JSONValue::object({{"keyCode", 17}, {"modifiers", 4096}, {"key", "T"}});
    store->values["hotkeyFocus"] = JSONValue::object({{"keyCode", 45}, {"modifiers", 2048}});
    // One unknown name discards the whole list: the default widgets are read, and the valid
    // weather entry is not kept on its own.
    store->values["homeWidgets"] = JSONValue::array({"weather", "toaster"});
    store->values["weatherPlace"] = JSONValue::object({{"name", "Oslo"}, {"latitude", 59.9}, {"longitude", 10.7}});

    Preferences prefs(store);
    EXPECT_EQ(prefs.displayMode(), DisplayMode::brimletedOrPrimary);
    EXPECT_EQ(store->values["displayMode"], JSONValue("ALL")) << "not rewritten until assigned";
    EXPECT_EQ(prefs.panelSize(), PanelSize::large);
    EXPECT_DOUBLE_EQ(prefs.hoverDelay(), 0.12);
    EXPECT_DOUBLE_EQ(prefs.closeDelay(), 1.25);
    EXPECT_EQ(prefs.clipboardLimit(), 200);
    EXPECT_EQ(prefs.focusDefaultMinutes(), 50);
    EXPECT_FALSE(prefs.openOnHover());
    EXPECT_TRUE(prefs.haptics());
    EXPECT_FALSE(prefs.hotkeyToggle());
    EXPECT_EQ(store->values["hotkeyToggle"], JSONValue()) << "a stored null stays null";
    EXPECT_EQ(prefs.hotkeyTray(), (KeyCombo{17, 4096, "T"}));
    EXPECT_FALSE(prefs.hotkeyFocus()) << "a combination without its key does not decode";
    EXPECT_EQ(prefs.hotkeyClipboard(), KeyCombo::optionV()) << "missing key: the built-in combination";
    EXPECT_EQ(prefs.homeWidgets(), Preferences::defaultHomeWidgets());
    // Has to be an ASSERT, as the next line dereferences the optional.
    ASSERT_TRUE(prefs.weatherPlace());
    EXPECT_EQ(prefs.weatherPlace()->name, "Oslo");
}

// A hand-edited file with extreme numbers reads as the nearest value each
// control offers; the file itself is not rewritten by reading.
TEST(Preferences, NumbersAreHeldToTheRangeOfTheirControls) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    struct Case {
        const char* key;
        // A double, so that a row can hold 1e15. That does not fit a 32-bit integer, so a value
        // like this has to be limited before it is narrowed.
        double stored;
        double read;
    } cases[] = {
        {"simulatedBrimletWidth", 1e9, 280}, {"simulatedBrimletWidth", -5, 120}, {"hoverDelay", 1e300, 0.8},
        {"closeDelay", 0, 0.1},           {"agentWaitSeconds", 1e12, 600},   {"clipboardLimit", 1e15, 1000},
        {"focusDefaultMinutes", -40, 1},  {"focusAmbientVolume", 99, 1.0},
    };
    for (const auto& c : cases) {
        store->values[c.key] = c.stored;
        // Built anew for each row, after the raw value is in place, so that every row goes through
        // the reading at creation.
        Preferences prefs(store);
        // Picks the getter by key, with focusAmbientVolume as the last resort. A row for another
        // key needs its own branch, or it would be compared with the volume.
        double read = std::string_view(c.key) == "clipboardLimit"        ? double(prefs.clipboardLimit())
                      : std::string_view(c.key) == "focusDefaultMinutes" ? double(prefs.focusDefaultMinutes())
                      : std::string_view(c.key) == "simulatedBrimletWidth" ? prefs.simulatedBrimletWidth()
                      : std::string_view(c.key) == "hoverDelay"            ? prefs.hoverDelay()
                      : std::string_view(c.key) == "closeDelay"            ? prefs.closeDelay()
                      : std::string_view(c.key) == "agentWaitSeconds"      ? prefs.agentWaitSeconds()
                                                                           : prefs.focusAmbientVolume();
        EXPECT_DOUBLE_EQ(read, c.read) << c.key << " " << c.stored;
        EXPECT_EQ(store->values[c.key], JSONValue(c.stored)) << c.key;
    }
}

TEST(Preferences, AssignmentAnnouncesBeforeStoringAndAlwaysWrites) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs(store);
    std::vector<std::string> events;
    auto will = prefs.willChange().subscribe([&] { events.push_back("will"); });
    auto stream = prefs.panelSizeChanged().subscribe([&](const PanelSize& value) {
        events.push_back("value:" + std::string(rawValue(value)));
        // The listener looks into the store while the announcement is running, which shows the
        // order: the first round finds nothing stored, the second finds the value written by the
        // first. count() comes first because indexing would add the missing key.
        events.push_back("stored:" +
                         (store->values.count("panelSize") ? *store->values["panelSize"].asString() : "none"));
    });
    prefs.setPanelSize(PanelSize::compact);
    // The same value again on purpose: an assignment is not compared with the current value, so it
    // is announced and written a second time.
    prefs.setPanelSize(PanelSize::compact);
    EXPECT_EQ(events, (std::vector<std::string>{"will", "value:compact", "stored:none", "will", "value:compact",
                                                "stored:compact"}));
    EXPECT_EQ(store->writes["panelSize"], 2);
}

TEST(Preferences, NonFiniteNumbersAreNotStored) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs(store);
    prefs.setHoverDelay(0.5);
    // JSON has no form for infinity, so the earlier 0.5 has to stay in the store.
    prefs.setHoverDelay(std::numeric_limits<double>::infinity());
    EXPECT_EQ(store->values["hoverDelay"], JSONValue(0.5));
}

TEST(Preferences, EnableTabAppendsOnceAndVisibleTabsIsNeverEmpty) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    Preferences prefs(store);
    // Taken as a baseline, so that a write made at creation is not counted against enableTab().
    int before = store->writes["enabledTabs"];
    prefs.enableTab(BrimletTab::tasks);
    EXPECT_EQ(store->writes["enabledTabs"], before) << "already enabled: nothing written";
    prefs.enableTab(BrimletTab::agents);
    EXPECT_EQ(prefs.enabledTabs().back(), BrimletTab::agents);
    // An empty list may be assigned; visibleTabs() is what puts home in its place.
    prefs.setEnabledTabs({});
    EXPECT_EQ(prefs.visibleTabs(), tabs({BrimletTab::home}));
}

TEST(JSONDefaultsStore, PersistsTypedValuesAcrossInstances) {
    test::TempDir dir;
    auto file = dir / "domain.json";
    {
        // The inner scope ends the first store and its Preferences before the file is opened
        // again, so the values read below can come only from disk. No write scheduler is set, so
        // no flush is needed.
        auto store = std::make_shared<JSONDefaultsStore>(file);
        Preferences prefs(store);
        prefs.setAccent(AccentChoice::teal);
        prefs.setClipboardLimit(50);
        prefs.setHotkeyTray(KeyCombo{17, 4096, "T"});
    }
    auto store = std::make_shared<JSONDefaultsStore>(file);
    Preferences prefs(store);
    EXPECT_EQ(prefs.accent(), AccentChoice::teal);
    EXPECT_EQ(prefs.clipboardLimit(), 50);
    EXPECT_EQ(prefs.hotkeyTray(), (KeyCombo{17, 4096, "T"}));
    // Fixes the text on disk too: a whole number is written without a fraction, with a space on
    // both sides of the colon.
    EXPECT_NE(test::readFile(file).find("\"clipboardLimit\" : 50"), std::string::npos);
}

TEST(JSONDefaultsStore, UnreadableDomainFileIsKeptAside) {
    test::TempDir dir;
    test::writeFile(dir / "domain.json", "{ broken");
    JSONDefaultsStore store(dir / "domain.json");
    EXPECT_FALSE(store.has("x"));
    // This write replaces the broken file, so the old text must survive under another name. The
    // end of that name is not fixed, so the loop below searches by prefix.
    store.set("x", true);
    bool kept = false;
    for (const auto& name : test::listFolder(dir.path()))
        if (name.starts_with("domain.json.unreadable-")) kept = test::readFile(dir / name) == "{ broken";
    EXPECT_TRUE(kept);
}

// A stored hot key that does not decode is the user's, not a missing one: no
// hot key, never the built-in Alt+N or Alt+V.
TEST(Preferences, AStoredHotKeyThatDoesNotDecodeIsNoHotKey) {
    auto store = std::make_shared<MemoryDefaultsStore>();
    store->values["hotkeyToggle"] = JSONValue::object({{"keyCode", 45}, {"modifiers", 2048}});
    // A string where an object is expected fails to decode just as an object without its key does.
    store->values["hotkeyClipboard"] = JSONValue("Alt+V");
    Preferences prefs(store);
    EXPECT_FALSE(prefs.hotkeyToggle());
    EXPECT_FALSE(prefs.hotkeyClipboard());
    // The undecodable value is replaced by null. Were it removed instead, the next start would
    // find the key missing and bring back the built-in combination.
    EXPECT_EQ(store->values["hotkeyToggle"], JSONValue());
}

TEST(KeyCombo, LabelsAreUpperCasedInEveryScript) {
    // This letter and the Cyrillic one below take two bytes each in UTF-8, so upper-casing byte by
    // byte as ASCII would leave them unchanged.
    EXPECT_EQ(KeyCombo::keyLabel(41, "\u00F6"), "\u00D6");
    EXPECT_EQ(KeyCombo::keyLabel(45, "n"), "N");
    EXPECT_EQ(KeyCombo::keyLabel(2, "\u0434"), "\u0414");
    // Code 49 gives its own name whatever text comes with it, while a code with empty text, such
    // as 93, falls back to its number.
    EXPECT_EQ(KeyCombo::keyLabel(49, "x"), "Space");
    EXPECT_EQ(KeyCombo::keyLabel(93, ""), "#93");
}

// A key edited by hand (or by another process) while the store is open stays
// when the store writes its own changes; setting a value the file already
// holds writes nothing.
TEST(JSONDefaultsStore, WritesOnlyItsOwnChangesOverWhatTheFileHolds) {
    test::TempDir dir;
    auto file = dir / "domain.json";
    JSONDefaultsStore store(file);
    store.set("mine", JSONValue(1.0));
    test::writeFile(file, "{ \"mine\" : 1, \"edited\" : \"by hand\" }");
    // The store loaded its data before the edit above, so writing that copy back as it was would
    // lose the edited key. The set has to merge into what the file holds now, and the store then
    // knows the edited key too.
    store.set("other", JSONValue(true));
    auto reread = JSONDefaultsStore(file);
    EXPECT_EQ(reread.object("edited"), JSONValue("by hand"));
    EXPECT_EQ(reread.object("other"), JSONValue(true));
    EXPECT_EQ(store.object("edited"), JSONValue("by hand"));

    // With the file gone, any write would bring it back, so its absence shows that setting an
    // equal value wrote nothing.
    std::filesystem::remove(file);
    store.set("other", JSONValue(true));
    EXPECT_FALSE(std::filesystem::exists(file)) << "an unchanged value is not written";
}

// With a scheduler a burst of changes is one write, at flush; a reload keeps
// what is not yet written and names the keys another process changed.
TEST(JSONDefaultsStore, ABurstIsOneWriteAndAReloadKeepsWhatIsPending) {
    test::TempDir dir;
    auto file = dir / "domain.json";
    test::writeFile(file, "{ \"volume\" : 0.5, \"hover\" : true }");
    JSONDefaultsStore store(file);
    int scheduled = 0;
    // The scheduler here only counts and never flushes, so the changes stay pending until the test
    // calls flush().
    store.setWriteScheduler([&] { ++scheduled; });
    // The last step leaves 14 / 20 = 0.7 pending. Step 10 gives 0.5, which the file already holds,
    // and still schedules, since it follows a pending 0.45.
    for (int step = 1; step <= 14; ++step) store.set("volume", JSONValue(step / 20.0));
    EXPECT_EQ(scheduled, 14);
    EXPECT_TRUE(store.hasPendingChanges());
    EXPECT_EQ(JSONDefaultsStore(file).object("volume"), JSONValue(0.5)) << "nothing written yet";

    // Another process changes hover while volume is pending. The reload reports hover alone,
    // because the file's volume is still 0.5.
    test::writeFile(file, "{ \"volume\" : 0.5, \"hover\" : false }");
    EXPECT_EQ(store.reload(), (std::vector<std::string>{"hover"}));
    EXPECT_EQ(store.object("volume"), JSONValue(0.7)) << "the pending value stays";
    EXPECT_EQ(store.reload(), std::vector<std::string>{});

    store.flush();
    EXPECT_FALSE(store.hasPendingChanges());
    JSONDefaultsStore reread(file);
    // The flush writes the pending volume without putting back the old hover value.
    EXPECT_EQ(reread.object("volume"), JSONValue(0.7));
    EXPECT_EQ(reread.object("hover"), JSONValue(false));
}

// Reading the file again announces the settings that changed, and only those.
TEST(Preferences, ReloadAnnouncesWhatChangedInTheFile) {
    test::TempDir dir;
    auto file = dir / "domain.json";
    auto store = std::make_shared<JSONDefaultsStore>(file);
    Preferences prefs(store);
    std::vector<bool> hover;
    int accents = 0;
    auto a = prefs.openOnHoverChanged().subscribe([&](const bool& value) { hover.push_back(value); });
    auto b = prefs.accentChanged().subscribe([&](const AccentChoice&) { ++accents; });
    // A second store on the same file plays the part of another process.
    JSONDefaultsStore other(file);
    other.set("openOnHover", JSONValue(false));
    // Only refreshes the store's copy of the file. Preferences announces nothing until
    // reloadFromStore() compares its values with that copy, so the store has to be reloaded first.
    ASSERT_FALSE(store->reload().empty());
    prefs.reloadFromStore();
    EXPECT_EQ(hover, std::vector<bool>{false});
    EXPECT_FALSE(prefs.openOnHover());
    EXPECT_EQ(accents, 0);
    // With nothing changed since, a second pass must not repeat the announcement.
    prefs.reloadFromStore();
    EXPECT_EQ(hover.size(), 1u);
}

TEST(SettingTypes, TabsAndKeyCombos) {
    EXPECT_EQ(enumFromRaw<BrimletTab>("tasks"), BrimletTab::tasks);
    EXPECT_FALSE(enumFromRaw<BrimletTab>("Tasks"));
    EXPECT_FALSE(enumFromRaw<BrimletTab>(" tasks"));
    EXPECT_EQ(BrimletTabInfo::title(BrimletTab::home), "Reva");
    EXPECT_EQ(BrimletTabInfo::symbol(BrimletTab::agents), "terminal.fill");
    EXPECT_EQ(AccentChoiceInfo::title(AccentChoice::graphite), "Graphite");

    KeyCombo all{40, 256 | 512 | 2048 | 4096, "K"};
    // The symbols come in a fixed order, control, option, shift, command, which is not the order
    // of the bits: 4096, 2048, 512, 256.
    EXPECT_EQ(all.displayString(), "\u2303\u2325\u21E7\u2318K");
    EXPECT_EQ((KeyCombo{40, 0, "K"}).displayString(), "K");
    EXPECT_EQ(KeyCombo::optionN().displayString(), "\u2325N");
    // Command is 256 and shift is 512, together 768. Caps lock has no bit of its own and adds
    // nothing.
    EXPECT_EQ(KeyCombo::carbonModifiers(KeyModifier::command | KeyModifier::shift), 768u);
    EXPECT_EQ(KeyCombo::carbonModifiers(KeyModifier::capsLock), 0u);
    EXPECT_EQ(KeyCombo::keyLabel(49, "x"), "Space");
    EXPECT_EQ(KeyCombo::keyLabel(0, "a"), "A");
    EXPECT_EQ(KeyCombo::keyLabel(33, ""), "#33");
    EXPECT_FALSE(fromJSON<KeyCombo>(*JSONValue::parse(R"({"keyCode":45,"modifiers":2048})")));
    EXPECT_FALSE(fromJSON<KeyCombo>(*JSONValue::parse(R"({"keyCode":-1,"modifiers":2048,"key":"N"})")));
    EXPECT_FALSE(fromJSON<std::vector<BrimletTab>>(tabsJSON({"home", "x"})));
}

TEST(SettingTypes, WeatherUnitFollowsTheLocale) {
    EXPECT_EQ(WeatherUnitChoiceInfo::unit(WeatherUnitChoice::celsius, true), TemperatureUnit::celsius);
    {
        // LC_ALL overrides the other locale variables, so the result does not depend on the
        // machine's settings. Each block restricts its value to one expectation.
        test::ScopedEnv all("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(WeatherUnitChoiceInfo::unit(WeatherUnitChoice::automatic), TemperatureUnit::fahrenheit);
    }
    {
        test::ScopedEnv all("LC_ALL", "en_GB.UTF-8");
        EXPECT_EQ(WeatherUnitChoiceInfo::unit(WeatherUnitChoice::automatic), TemperatureUnit::celsius);
    }
}

}  // namespace
}  // namespace brimlet
