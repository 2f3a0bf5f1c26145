/*
 * Works the controls of the settings panes and compares what gets stored. Most tests are tables:
 * useAll opens one pane, plays its rows in order on that pane and renders a picture, while use
 * finds each control by object name, works it and reads the key back. Rows and panes within a test
 * share the same preferences, so an expected value can depend on an earlier row and reordering
 * rows can break a test. The later tests go the other way: they change preferences and watch the
 * controls follow, check that showing a value writes nothing, and drag rows of the tab list.
 */
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <cmath>

#include "SettingsFixture.h"
#include "app/panel/LiveActivityCenter.h"
#include "app/settings/TabsSettings.h"

namespace brimlet::test {
namespace {

// One use of a control and what it must leave in the settings file.
struct Use {
    // A click ignores the argument, and its rows pass 0. The other kinds hand it to the control as
    // it is.
    enum Kind { click, choose, slide, step } kind;
    const char* control;  // the control's object name
    // For a slider this is the position, not the stored value: position 4 of hoverDelay is stored
    // as 0.2.
    int argument;         // index, slider position or stepper value
    const char* key;
    // What the key must hold right after this one use, with all earlier rows already applied.
    JSONValue stored;
};

// Adds the table runner to the shared fixture, whose pane, stored and render functions it relies
// on.
struct PaneControls : SettingsFixture {
    // A failed ASSERT leaves only this function, so useAll carries on with the next row; the trace
    // puts the control's name into each failure message.
    void use(QWidget& pane, const Use& u) {
        SCOPED_TRACE(u.control);
        QWidget* control = pane.findChild<QWidget*>(QString::fromUtf8(u.control));
        ASSERT_TRUE(control) << "no control " << u.control;
        // Hidden parents up to the pane count too. A control that another switch hides must
        // therefore be used before that switch is turned off.
        ASSERT_TRUE(control->isVisibleTo(&pane));
        switch (u.kind) {
            case Use::click:
                test::click(qobject_cast<QAbstractButton*>(control));
                break;
            case Use::choose:
                test::choose(qobject_cast<QComboBox*>(control), u.argument);
                break;
            case Use::slide:
                // The cast gives null when the named control is of another type, and the check
                // stops before the null is used.
                ASSERT_TRUE(qobject_cast<QSlider*>(control));
                qobject_cast<QSlider*>(control)->setValue(u.argument);
                break;
            case Use::step:
                ASSERT_TRUE(qobject_cast<QSpinBox*>(control));
                qobject_cast<QSpinBox*>(control)->setValue(u.argument);
                break;
        }
        // Lets work queued by the change run before the store is read.
        QCoreApplication::processEvents();
        auto value = stored(u.key);
        ASSERT_TRUE(value) << u.key << " not stored";
        // Numbers get a tolerance because a slider computes its value from a position, and 0.2
        // need not come out bit for bit the same. Everything else, such as lists, strings and
        // switches, must match exactly.
        if (value->doubleValue() && u.stored.doubleValue())
            EXPECT_NEAR(*value->doubleValue(), *u.stored.doubleValue(), 1e-9) << u.key;
        else
            EXPECT_EQ(*value, u.stored) << u.key << ": " << value->jsonString();
    }
    // One view serves all rows, so the picture shows the pane with every change made.
    void useAll(SettingsPane which, std::initializer_list<Use> uses, const char* image) {
        auto view = pane(which);
        for (const Use& u : uses) use(*view, u);
        render(*view, QString::fromUtf8(image));
    }
};

using U = Use;

// A click flips a switch, so an expected false also proves that it started on. The hoverDelay
// slider comes before openOnHover, which hides it when off, and rememberLastTab goes off before
// defaultTab, whose picker is disabled until then. The two delay sliders have scales of their own:
// position 4 gives 0.2 on the first, and position 19 gives 2.0 on the second.
TEST_F(PaneControls, General) {
    useAll(SettingsPane::general,
           {
               {U::slide, "hoverDelay", 4, "hoverDelay", 0.2},
               {U::click, "openOnHover", 0, "openOnHover", false},
               {U::slide, "closeDelay", 19, "closeDelay", 2.0},
               {U::click, "closeOnMouseExit", 0, "closeOnMouseExit", false},
               {U::click, "swipeTracks", 0, "swipeTracks", false},
               {U::click, "swipeGestures", 0, "swipeGestures", false},
               {U::click, "hideInFullScreen", 0, "hideInFullScreen", false},
               {U::click, "haptics", 0, "haptics", false},
               {U::click, "showMenuBarIcon", 0, "showMenuBarIcon", false},
               {U::click, "rememberLastTab", 0, "rememberLastTab", false},
               {U::choose, "defaultTab", 1, "defaultTab", "tray"},
               {U::choose, "displayMode", 2, "displayMode", "all"},
           },
           "general");
}

// Here some clicks pick one option out of several and store its name, as with "large" and "teal",
// instead of flipping a true or false.
TEST_F(PaneControls, AppearanceAndTabs) {
    useAll(SettingsPane::appearance,
           {
               {U::click, "large", 0, "panelSize", "large"},
               {U::click, "accent.teal", 0, "accent", "teal"},
               {U::click, "tintWithArtwork", 0, "tintWithArtwork", false},
               {U::click, "showVisualizer", 0, "showVisualizer", false},
               {U::slide, "simulatedBrimletWidth", 20, "simulatedBrimletWidth", 220.0},
               {U::click, "showIdleSimulatedBrimlet", 0, "showIdleSimulatedBrimlet", false},
           },
           "appearance");
    // Each row starts from the list the previous one left. The agents tab joins at the end, then
    // tray drops out and the others keep their order. The weather widget lands between calendar
    // and mirror, and removing media leaves the other three as they were.
    useAll(SettingsPane::tabs,
           {
               {U::click, "tab.agents", 0, "enabledTabs",
                JSONValue::array({"home", "tray", "calendar", "tasks", "notes", "focus", "clipboard", "saved", "mirror",
                                  "shortcuts", "agents"})},
               {U::click, "tab.tray", 0, "enabledTabs",
                JSONValue::array({"home", "calendar", "tasks", "notes", "focus", "clipboard", "saved", "mirror",
                                  "shortcuts", "agents"})},
               {U::click, "widget.weather", 0, "homeWidgets",
                JSONValue::array({"media", "calendar", "weather", "mirror"})},
               {U::click, "widget.media", 0, "homeWidgets", JSONValue::array({"calendar", "weather", "mirror"})},
           },
           "tabs");
}

// The panes share some keys, and the second pane depends on what the first one stored.
TEST_F(PaneControls, LiveActivitiesMediaTrayAndClipboard) {
    useAll(SettingsPane::live,
           {
               {U::click, "liveMedia", 0, "liveMedia", false},
               {U::click, "liveFocus", 0, "liveFocus", false},
               {U::click, "trackChangePeek", 0, "trackChangePeek", false},
               {U::click, "chargingPeek", 0, "chargingPeek", false},
               {U::click, "lowBatteryPeek", 0, "lowBatteryPeek", false},
               {U::click, "calendarPeek", 0, "calendarPeek", false},
               {U::click, "reminderPeek", 0, "reminderPeek", false},
               {U::click, "screenshotPeek", 0, "screenshotPeek", false},
           },
           "live");
    // The live pane has already turned liveMedia and trackChangePeek off, so the same click turns
    // them back on here. The visualizer and artwork tint were not touched before and go from on to
    // off.
    useAll(SettingsPane::media,
           {
               {U::choose, "mediaSource", 2, "mediaSource", "scripting"},
               {U::click, "liveMedia", 0, "liveMedia", true},
               {U::click, "showVisualizer", 0, "showVisualizer", false},
               {U::click, "tintWithArtwork", 0, "tintWithArtwork", false},
               {U::click, "trackChangePeek", 0, "trackChangePeek", true},
           },
           "media");
    useAll(SettingsPane::tray,
           {
               {U::click, "openTrayOnDrag", 0, "openTrayOnDrag", false},
               {U::click, "trayCopyFiles", 0, "trayCopyFiles", true},
           },
           "tray");
    // The clipboard is switched off first, and the remaining controls must still be visible and
    // working after that.
    useAll(SettingsPane::clipboard,
           {
               {U::click, "clipboardEnabled", 0, "clipboardEnabled", false},
               {U::choose, "clipboardLimit", 3, "clipboardLimit", 500},
               {U::click, "clipboardPersist", 0, "clipboardPersist", false},
               {U::click, "clipboardPasteOnSelect", 0, "clipboardPasteOnSelect", true},
               {U::click, "clipboardIgnoreConcealed", 0, "clipboardIgnoreConcealed", false},
           },
           "clipboard");
}

// Covers three panes whose values come from a stepper, pickers, a slider and switches.
TEST_F(PaneControls, FocusCalendarAndAgents) {
    // The lowest position of the volume slider stores 0.05, not 0, so the slider cannot be used to
    // store silence.
    useAll(SettingsPane::focus,
           {
               {U::step, "focusDefaultMinutes", 45, "focusDefaultMinutes", 45},
               {U::click, "focusSound", 0, "focusSound", false},
               {U::click, "focusNotify", 0, "focusNotify", false},
               {U::click, "liveFocus", 0, "liveFocus", false},
               {U::choose, "focusAmbient", 4, "focusAmbient", "rain"},
               {U::slide, "focusAmbientVolume", 0, "focusAmbientVolume", 0.05},
               {U::click, "focusAmbientWithTimer", 0, "focusAmbientWithTimer", false},
               {U::click, "keepAwakeWithTimer", 0, "keepAwakeWithTimer", true},
               {U::click, "keepAwakeDisplay", 0, "keepAwakeDisplay", false},
               {U::click, "reminderPeek", 0, "reminderPeek", false},
               {U::click, "remindersSync", 0, "remindersSync", true},
           },
           "focus");
    useAll(SettingsPane::calendar,
           {
               {U::click, "calendarShowAllDay", 0, "calendarShowAllDay", false},
               {U::click, "calendarShowReminders", 0, "calendarShowReminders", false},
               {U::click, "calendarPeek", 0, "calendarPeek", false},
           },
           "calendar");
    // The approvals switch comes last because turning it off disables the waiting time and the
    // open-on-approval switch used above.
    useAll(SettingsPane::agents,
           {
               {U::choose, "agentWaitSeconds", 3, "agentWaitSeconds", 300},
               {U::click, "agentOpenOnApproval", 0, "agentOpenOnApproval", false},
               {U::click, "liveAgents", 0, "liveAgents", false},
               {U::click, "agentFinishPeek", 0, "agentFinishPeek", false},
               {U::click, "agentAttentionPeek", 0, "agentAttentionPeek", false},
               {U::click, "agentNotify", 0, "agentNotify", true},
               {U::click, "agentApprovals", 0, "agentApprovals", false},
           },
           "agents");
}

// Turned on from this pane, the weather widget goes right after media, unlike on the tabs pane,
// where it lands before mirror. The last row turns it off again and must give back the list
// without it, in the old order. The unit is chosen twice to show that one explicit unit can
// replace another.
TEST_F(PaneControls, Weather) {
    useAll(
        SettingsPane::weather,
        {
            {U::click, "weatherWidget", 0, "homeWidgets", JSONValue::array({"media", "weather", "calendar", "mirror"})},
            {U::choose, "weatherUnit", 2, "weatherUnit", "fahrenheit"},
            {U::choose, "weatherUnit", 1, "weatherUnit", "celsius"},
            {U::click, "weatherUseLocation", 0, "weatherUseLocation", true},
            {U::click, "weatherWidget", 0, "homeWidgets", JSONValue::array({"media", "calendar", "mirror"})},
        },
        "weather");
}

// The stepper's arrows are triangles pointing the way they step, not blocks.
TEST_F(PaneControls, StepperArrowsAreDrawnAsTriangles) {
    auto view = pane(SettingsPane::focus);
    auto* box = view->findChild<QSpinBox*>(QStringLiteral("focusDefaultMinutes"));
    ASSERT_TRUE(box);
    render(*view, QStringLiteral("focus-stepper"));
    // Taken from the box alone, so that pixel positions can be worked out from the box's own
    // coordinates.
    QImage image = box->grab().toImage();
    QStyleOptionSpinBox option;
    // Qt's own function for filling this option is protected, so the parts and button symbols that
    // decide the layout are set by hand.
    option.initFrom(box);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = box->buttonSymbols();
    // The same measurement serves both arrows; the flag says at which end the tip is expected.
    for (auto [control, up] : {std::pair{QStyle::SC_SpinBoxUp, true}, std::pair{QStyle::SC_SpinBoxDown, false}}) {
        SCOPED_TRACE(up ? "up" : "down");
        QRect button = box->style()->subControlRect(QStyle::CC_SpinBox, &option, control, box);
        // Bright pixels per row of the button: a triangle widens from its tip.
        std::vector<int> widths;
        // The picture may hold more pixels than the box has units, so coordinates are scaled: with
        // a box 100 wide and a picture 200 wide, x 30 reads pixel 60.
        for (int y = button.top(); y <= button.bottom(); ++y) {
            int bright = 0;
            for (int x = button.left(); x <= button.right(); ++x)
                if (qGray(image.pixel(x * image.width() / box->width(), y * image.height() / box->height())) > 150)
                    ++bright;
            // Rows without a bright pixel are left out, so the list holds just the arrow's rows
            // from top to bottom.
            if (bright) widths.push_back(bright);
        }
        // Also guards the calls to front and back below, which need a list that is not empty.
        ASSERT_GE(widths.size(), 3u) << "an arrow is drawn";
        // Widths of 2, 4, 6 from top to bottom are an up arrow with tip 2 and base 6; a down arrow
        // reads 6, 4, 2 and has its tip at the back.
        int tip = up ? widths.front() : widths.back();
        int base = up ? widths.back() : widths.front();
        // A plain block has equally wide rows, so its tip would equal its base.
        EXPECT_LT(tip, base);
        EXPECT_LT(base, button.width()) << "not a block filling the button";
    }
}

// Preferences are changed directly while the panes are open, and the controls must follow once the
// events are handled.
TEST_F(PaneControls, ControlsShowValuesChangedElsewhereAndFollowTheirConditions) {
    auto general = pane(SettingsPane::general);
    auto* hover = general->findChild<QCheckBox*>("openOnHover");
    auto* delay = general->findChild<QSlider*>("hoverDelay");
    auto* defaultTab = general->findChild<QComboBox*>("defaultTab");
    EXPECT_TRUE(hover->isChecked());
    EXPECT_TRUE(delay->isVisible());
    EXPECT_FALSE(defaultTab->isEnabled());  // greyed while the last tab is reopened
    prefs.setOpenOnHover(false);
    prefs.setRememberLastTab(false);
    // An empty list, to reach the case where the default tab picker has hardly anything to offer.
    prefs.setEnabledTabs({});
    QCoreApplication::processEvents();
    EXPECT_FALSE(hover->isChecked());
    EXPECT_FALSE(delay->isVisible());  // hidden, and its value kept
    // The tolerance is far finer than a slider step, so a slider that wrote its own position back
    // on being hidden would be noticed.
    EXPECT_NEAR(prefs.hoverDelay(), 0.12, 1e-12);
    EXPECT_TRUE(defaultTab->isEnabled());
    // With no enabled tab, only the home tab is offered.
    ASSERT_EQ(defaultTab->count(), 1);
    EXPECT_EQ(defaultTab->itemText(0), "Reva");

    // A default tab that is not visible leaves the picker without a choice, and nothing is written.
    prefs.setEnabledTabs({BrimletTab::home, BrimletTab::tray});
    prefs.setDefaultTab(BrimletTab::notes);
    QCoreApplication::processEvents();
    // Qt's index for a combo box with nothing selected; notes is not among the two enabled tabs.
    EXPECT_EQ(defaultTab->currentIndex(), -1);
    EXPECT_EQ(stored("defaultTab"), JSONValue("notes"));

    auto agents = pane(SettingsPane::agents);
    prefs.setAgentApprovals(false);
    QCoreApplication::processEvents();
    // Without approvals these two are greyed, not hidden like the hover delay above.
    EXPECT_FALSE(agents->findChild<QComboBox*>("agentWaitSeconds")->isEnabled());
    EXPECT_FALSE(agents->findChild<QCheckBox*>("agentOpenOnApproval")->isEnabled());
}

TEST_F(PaneControls, ControlsNeverWriteOnDisplayEvenForValuesOutOfRange) {
    // Stored values no control can show: out of range, or none of the choices.
    prefs.setHaptics(true);
    prefs.setHoverDelay(5.0);
    prefs.setCloseDelay(-1);
    prefs.setSimulatedBrimletWidth(192.7);
    prefs.setFocusDefaultMinutes(999);
    prefs.setFocusAmbientVolume(0);
    prefs.setClipboardLimit(300);
    prefs.setAgentWaitSeconds(45);
    // Taken after the values above are stored, so any later difference was written by a pane.
    std::string before = fileText();
    // Every pane is opened, because any of them might hold a control that corrects a value on
    // display.
    for (SettingsPane which : allCases<SettingsPane>()) {
        auto view = pane(which);
        // The two flips cancel out and end on the true stored above; an odd number would change
        // the file by itself and spoil the comparison.
        prefs.setHaptics(!prefs.haptics());  // a redraw of every control
        QCoreApplication::processEvents();
        prefs.setHaptics(!prefs.haptics());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(fileText(), before);

    auto general = pane(SettingsPane::general);
    auto* hover = general->findChild<QSlider*>("hoverDelay");
    EXPECT_EQ(hover->value(), hover->maximum());  // shown clamped
    auto appearance = pane(SettingsPane::appearance);
    auto labels = appearance->findChildren<QLabel*>();
    // The stored 192.7 is cut to 192 for display; rounding would have shown 193.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "192 pt"; }));
    auto clipboard = pane(SettingsPane::clipboard);
    // 300 is not one of the limits offered, so nothing is selected instead of the nearest choice.
    EXPECT_EQ(clipboard->findChild<QComboBox*>("clipboardLimit")->currentIndex(), -1);
    auto focus = pane(SettingsPane::focus);
    // 999 is shown as the stepper's largest value, while the file still holds 999, as the next
    // check proves.
    EXPECT_EQ(focus->findChild<QSpinBox*>("focusDefaultMinutes")->value(), 180);
    EXPECT_EQ(fileText(), before);
    // A user's change writes.
    hover->setValue(2);
    // Only now does the 5.0 give way, to the 0.1 that belongs to position 2.
    EXPECT_NEAR(*stored("hoverDelay")->doubleValue(), 0.1, 1e-9);
}

TEST_F(PaneControls, TabsReorderAndTogglesFollowTheListRules) {
    prefs.setEnabledTabs({BrimletTab::home, BrimletTab::tray, BrimletTab::notes});
    auto view = pane(SettingsPane::tabs);
    auto* tabs = qobject_cast<TabsSettings*>(view.get());
    SettingsReorderList* list = tabs->tabList();
    // Names the rows from top to bottom by their check boxes. It is read afresh after each drag,
    // as the order may have changed.
    auto rows = [&] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemWidget(list->item(i))->findChild<QCheckBox*>()->objectName();
        return names;
    };
    // Looks up the handle by the row's present position, so a number means whatever tab is there
    // now.
    auto handle = [&](int row) { return list->itemWidget(list->item(row))->findChild<QLabel*>("handle"); };
    // Enabled tabs come first in their stored order, and the disabled ones follow.
    EXPECT_EQ(rows().mid(0, 4), (QStringList{"tab.home", "tab.tray", "tab.notes", "tab.calendar"}));
    // The home tab cannot be switched off here, though it can be moved.
    EXPECT_FALSE(view->findChild<QCheckBox*>("tab.home")->isEnabled());
    std::string before = fileText();
    // A disabled tab dragged to the top changes nothing and springs back.
    dragRow(list, handle(4), 0);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(rows().mid(0, 4), (QStringList{"tab.home", "tab.tray", "tab.notes", "tab.calendar"}));
    // The first tab dragged below the last enabled one.
    dragRow(list, handle(0), 3);
    // The drop target counts the gaps between rows before the dragged one is lifted out: from row
    // 0 to gap 3 passes tray and notes, and home ends as the third row.
    EXPECT_EQ(stored("enabledTabs"), JSONValue::array({"tray", "notes", "home"}));
    EXPECT_EQ(rows().mid(0, 4), (QStringList{"tab.tray", "tab.notes", "tab.home", "tab.calendar"}));
    dragRow(list, handle(2), 0);
    EXPECT_EQ(stored("enabledTabs"), JSONValue::array({"home", "tray", "notes"}));
    // An enabled tab dragged among the disabled rows becomes the last enabled tab.
    dragRow(list, handle(0), 8);
    EXPECT_EQ(stored("enabledTabs"), JSONValue::array({"tray", "notes", "home"}));
    // Let go where it was: nothing is written.
    before = fileText();
    // Gap 2 is just below row 1, so the row is dropped into its own place.
    dragRow(list, handle(1), 2);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(rows().mid(0, 3), (QStringList{"tab.tray", "tab.notes", "tab.home"}));
}

TEST_F(PaneControls, PreviewPeekShowsTheSamplePeek) {
    auto view = pane(SettingsPane::live);
    click(view->findChild<QPushButton*>("previewPeek"));
    ASSERT_TRUE(services.live->peek());
    // Kept as a copy, because the second click replaces the peek it was read from.
    std::string first = services.live->peek()->id;
    EXPECT_EQ(services.live->peek()->caption->title, "This is a sneak peek");
    click(view->findChild<QPushButton*>("previewPeek"));
    // Each press must show a new peek, even though the sample text is the same.
    EXPECT_NE(services.live->peek()->id, first);
}

}  // namespace
}  // namespace brimlet::test
