/*
 * Builds the page for start-up, opening and closing, the default tab, displays and the full reset.
 * Most rows are bound straight to Preferences, with showWhen() hiding the ones whose parent switch
 * is off. Two controls work differently: the login switch reflects the LaunchAtLogin state, read
 * at construction, on each show and after each click, and the default tab box is filled from the
 * visible tabs in a refresh callback. The reset goes through confirmReset(), which changes nothing
 * until the replaceable question has been answered with yes.
 */
#include "app/settings/GeneralSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <memory>
#include <vector>

#include "app/kit/LaunchAtLogin.h"
#include "app/kit/SettingsStyle.h"
#include "app/kit/SettingsSwitch.h"
#include "app/kit/Symbols.h"
#include "app/kit/TrayAvailability.h"
#include "core/settings/Preferences.h"
#include "core/settings/SettingsReset.h"

namespace brimlet {

namespace {
// Fixed notation keeps the trailing zeros, so the text does not change its precision as a slider
// moves: seconds(0.5, 2) gives "0.50s" and seconds(2, 1) gives "2.0s".
QString seconds(double value, int decimals) {
    return QString::number(value, 'f', decimals) + QStringLiteral("s");
}
}  // namespace

std::function<bool()>& GeneralSettings::askToReset() {
    // Created on the first call and then shared by the whole process. Callers get a reference, so
    // an assignment replaces the dialog for later resets.
    static std::function<bool()> ask = [] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset all settings?"),
                        QStringLiteral("Reset all settings?"));
        box.setInformativeText(QStringLiteral("Your tasks, notes, focus history, tray and clipboard are kept."));
        QPushButton* reset = box.addButton(QStringLiteral("Reset"), QMessageBox::DestructiveRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(reset);
        box.exec();
        // True only for the Reset button. Dismissing the box with Esc counts as Cancel and gives
        // false.
        return box.clickedButton() == reset;
    };
    return ask;
}

QString GeneralSettings::noTrayText() {
    return QStringLiteral(
        "This desktop shows no tray, so the icon and its menu cannot appear. The same actions live "
        "elsewhere: the brimlet's header opens every tab and these settings, the hot keys open it from "
        "anywhere, the Focus tab starts focus sessions and keeps the computer awake, launching "
        "BrimletBrimlet again opens these settings, and About has Quit.");
}

GeneralSettings::GeneralSettings(Preferences& p, QWidget* parent) : SettingsForm(p, parent) {
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Startup"));
    // Launching at login is not a preference, so this switch has no binding and is wired by hand
    // to LaunchAtLogin.
    launchAtLogin_ = new SettingsSwitch;
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    launchAtLogin_->setChecked(LaunchAtLogin::isEnabled());
    labeledRow(QStringLiteral("Launch BrimletBrimlet at login"), launchAtLogin_);
    // clicked is emitted for the user's clicks but not by setChecked(), so showing the current
    // state elsewhere in this class does not set the login item again.
    connect(launchAtLogin_, &QCheckBox::clicked, this, &GeneralSettings::launchAtLoginChanged);
    toggle(QStringLiteral("Show the tray icon"), BRIMLET_PREF(prefs, showMenuBarIcon, ShowMenuBarIcon));
    QWidget* noTray = warning(noTrayText());
    noTray->setObjectName(QStringLiteral("noTrayWarning"));
    showWhen(noTray, [] {
        TrayAvailability* tray = TrayAvailability::existing();
        // While existing() returns null nothing is known about a tray, and the warning is hidden.
        // It needs an object that reports the tray as unavailable.
        return tray && !tray->isAvailable();
    });
    if (TrayAvailability* tray = TrayAvailability::existing()) follow(tray, &TrayAvailability::availableChanged);
    note(
        QStringLiteral("When the icon is hidden, open settings by launching BrimletBrimlet again from your "
                       "applications menu or a terminal."));

    section(QStringLiteral("Opening & closing"));
    toggle(QStringLiteral("Open when hovering over the brimlet"), BRIMLET_PREF(prefs, openOnHover, OpenOnHover));
    // The delay is set in steps of 0.05, hence two decimals: with one, 0.15 and 0.20 could not be
    // told apart reliably. The close delay moves by 0.1 and needs only one.
    QSlider* hover = slider(QStringLiteral("Hover delay"), BRIMLET_PREF(prefs, hoverDelay, HoverDelay), 0, 0.8, 0.05,
                            [](double v) { return seconds(v, 2); });
    // The condition is put on the slider's parent, so the caption goes with the slider when
    // hovering is turned off. The stored delay is left alone.
    showWhen(hover->parentWidget(), [&prefs] { return prefs.openOnHover(); });
    toggle(QStringLiteral("Close when the pointer leaves"), BRIMLET_PREF(prefs, closeOnMouseExit, CloseOnMouseExit));
    QSlider* close = slider(QStringLiteral("Close delay"), BRIMLET_PREF(prefs, closeDelay, CloseDelay), 0.1, 2.0, 0.1,
                            [](double v) { return seconds(v, 1); });
    showWhen(close->parentWidget(), [&prefs] { return prefs.closeOnMouseExit(); });
    toggle(QStringLiteral("Touchpad gestures (swipe down to open, up to close, sideways to switch tabs)"),
           BRIMLET_PREF(prefs, swipeGestures, SwipeGestures));
    QCheckBox* tracks = toggle(QStringLiteral("Swipe sideways on the closed brimlet to change tracks"),
                               BRIMLET_PREF(prefs, swipeTracks, SwipeTracks));
    // Changing tracks by swiping depends on gestures as a whole, so the row is hidden while those
    // are off; its own preference keeps its value.
    showWhen(tracks->parentWidget(), [&prefs] { return prefs.swipeGestures(); });
    toggle(QStringLiteral("Hide the closed brimlet over full-screen apps"),
           BRIMLET_PREF(prefs, hideInFullScreen, HideInFullScreen));
    toggle(QStringLiteral("Haptic feedback"), BRIMLET_PREF(prefs, haptics, Haptics));

    section(QStringLiteral("Tabs"));
    toggle(QStringLiteral("Reopen the last used tab"), BRIMLET_PREF(prefs, rememberLastTab, RememberLastTab));
    // The choices are the visible tabs, which change with the Tabs pane.
    auto* defaultTab = new QComboBox;
    defaultTab->setObjectName(QStringLiteral("defaultTab"));
    labeledRow(QStringLiteral("Default tab"), defaultTab);
    // activated reports only choices made by the user, so filling the box or selecting an item in
    // code does not write the preference.
    connect(defaultTab, &QComboBox::activated, this, [&prefs, defaultTab](int index) {
        QVariant tab = defaultTab->itemData(index);
        if (tab.isValid()) prefs.setDefaultTab(static_cast<BrimletTab>(tab.toInt()));
    });
    // The items are made again only when the visible tabs change, not on every redraw.
    auto listed = std::make_shared<std::vector<BrimletTab>>();
    // The callback shares ownership of the remembered list, which therefore lasts from one refresh
    // to the next. It starts empty, so the first refresh that finds a visible tab fills the box.
    onRefresh([&prefs, defaultTab, listed] {
        const QSignalBlocker blocker(defaultTab);
        std::vector<BrimletTab> tabs = prefs.visibleTabs();
        // The vectors are compared in order, so moving a tab rebuilds the items just as adding or
        // hiding one does.
        if (tabs != *listed) {
            defaultTab->clear();
            for (BrimletTab tab : tabs) {
                auto title = BrimletTabInfo::title(tab);
                defaultTab->addItem(
                    QIcon(Symbols::pixmap(BrimletTabInfo::symbol(tab), 16, Qt::white, defaultTab->devicePixelRatioF())),
                    QString::fromUtf8(title.data(), title.size()), static_cast<int>(tab));
            }
            *listed = std::move(tabs);
        }
        // Tabs are found by the enum value stored with each item, not by position, which shifts
        // with the visible tabs. If the default tab is hidden, findData() returns -1 and the box
        // shows no selection.
        defaultTab->setCurrentIndex(defaultTab->findData(static_cast<int>(prefs.defaultTab())));
        // Reopening the last used tab takes the place of a fixed default, so the choice is
        // disabled but still shown.
        defaultTab->setEnabled(!prefs.rememberLastTab());
    });

    section(QStringLiteral("Displays"));
    picker(QStringLiteral("Show the brimlet on"), BRIMLET_PREF(prefs, displayMode, DisplayMode),
           {{DisplayMode::brimletedOrPrimary, QStringLiteral("Display with a brimlet (or main display)")},
            {DisplayMode::primary, QStringLiteral("Main display only")},
            {DisplayMode::all, QStringLiteral("All displays")}});
    note(
        QStringLiteral("Screens here have no camera cut-out, so the brimlet is simulated at the top of the "
                       "screen."));

    section();
    QPushButton* reset =
        SettingsStyle::button(QStringLiteral("Reset All Settings\u2026"), SettingsStyle::Role::destructive);
    reset->setObjectName(QStringLiteral("resetAllSettings"));
    connect(reset, &QPushButton::clicked, this, [this] { confirmReset(); });
    buttonRow({}, {reset});
    finish();
}

void GeneralSettings::showEvent(QShowEvent* event) {
    SettingsForm::showEvent(event);
    // The login item may have changed elsewhere: show the real state.
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(LaunchAtLogin::isEnabled());
}

void GeneralSettings::launchAtLoginChanged(bool on) {
    LaunchAtLogin::set(on);
    // The state is read back instead of assuming that the call worked. If turning it on fails, now
    // is false and the switch returns to off; if turning it off fails, now is true and it returns
    // to on.
    bool now = LaunchAtLogin::isEnabled();
    // A registration that did not take is taken back, so the toggle shows the truth.
    if (on && !now) LaunchAtLogin::set(false);
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(now);
}

bool GeneralSettings::confirmReset() {
    // An empty function is caught first, since calling it would throw. Without a question to ask,
    // the answer counts as no and nothing is reset.
    if (!askToReset() || !askToReset()()) return false;
    SettingsReset::resetAll(prefs().defaults());
    return true;
}

}  // namespace brimlet
