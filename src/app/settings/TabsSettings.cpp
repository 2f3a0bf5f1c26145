/*
 * Edits two stored settings: the ordered list of enabled tabs and the choice of home widgets. The
 * tab rows are drawn from shown_, a copy of the displayed order as last built. The refresh
 * callback compares shown_ with the preferences, rebuilds the rows only when they differ, then
 * sets each switch from the stored list. Clicks and drags write to the preferences rather than
 * editing rows, and a drag also empties shown_ to force a rebuild.
 */
#include "app/settings/TabsSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include "app/kit/SettingsStyle.h"
#include "app/kit/SettingsSwitch.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/settings/SettingsReorderList.h"
#include "core/settings/Preferences.h"
#include "core/settings/SettingsLists.h"

namespace brimlet {

namespace {
// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

TabsSettings::TabsSettings(Preferences& p, QWidget* parent) : SettingsForm(p, parent) {
    // The lambdas below capture this reference by reference, which binds them to the Preferences
    // object itself, so they outlast the constructor but not that object.
    Preferences& prefs = this->prefs();
    section(QStringLiteral("Tabs"));
    list_ = new SettingsReorderList;
    list_->setObjectName(QStringLiteral("tabList"));
    // Room for eleven rows at the height of 34 that rebuildRows gives each, plus 8, so 382 in all;
    // a change to the row height belongs in both places.
    list_->setMinimumHeight(11 * 34 + 8);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(4, 2, 4, 2);
    holderLayout->addWidget(list_);
    addRow(holder);
    // A row dragged to a new place: store the new order of the enabled tabs.
    connect(list_, &SettingsReorderList::moveRequested, this,
            [this](size_t source, size_t destination) { moveTabs({source}, destination); });
    onRefresh([this] {
        // shown_ starts empty, so the first refresh with tabs to display builds the rows. Later
        // refreshes keep the existing row widgets while the displayed order is unchanged.
        if (SettingsLists::displayedTabs(this->prefs().enabledTabs()) != shown_) rebuildRows();
        for (int i = 0; i < list_->count(); ++i) {
            // Row i stands for shown_[i]; this holds because rebuildRows adds exactly one row per
            // entry, in order.
            auto* box = list_->itemWidget(list_->item(i))->findChild<QCheckBox*>();
            // Keeps setChecked from emitting toggled for a change the user did not make.
            const QSignalBlocker blocker(box);
            const auto& enabled = this->prefs().enabledTabs();
            box->setChecked(std::find(enabled.begin(), enabled.end(), shown_[i]) != enabled.end());
        }
    });
    footer(QStringLiteral("Drag to reorder. The Reva tab is always available."));

    section(QStringLiteral("Reva widgets"));
    struct Widget {
        HomeWidget widget;
        const char* label;
    };
    for (auto [widget, label] : {Widget{HomeWidget::media, "Now Playing"}, Widget{HomeWidget::calendar, "Up Next"},
                                 Widget{HomeWidget::weather, "Weather"}, Widget{HomeWidget::mirror, "Mirror"},
                                 Widget{HomeWidget::focus, "Focus Timer"}, Widget{HomeWidget::tasks, "Tasks"},
                                 Widget{HomeWidget::battery, "Battery"}}) {
        // A switch has no flag of its own: it reads whether its widget is in the stored list, and
        // writing replaces the whole list with the result of toggledWidget. The widget is captured
        // by value because the loop variable is gone when the switch is used.
        PrefBinding<bool> binding{
            "widget." + std::string(rawValue(widget)),
            [&prefs, widget] {
                const auto& list = prefs.homeWidgets();
                return std::find(list.begin(), list.end(), widget) != list.end();
            },
            [&prefs, widget](bool on) {
                prefs.setHomeWidgets(SettingsLists::toggledWidget(prefs.homeWidgets(), widget, on));
            }};
        toggle(QString::fromUtf8(label), binding);
    }
    note(
        QStringLiteral("Widgets appear in the order shown. Ones that don\u2019t fit are hidden: the regular size fits "
                       "about three, the large size four."));
    finish();
}

void TabsSettings::rebuildRows() {
    Preferences& prefs = this->prefs();
    shown_ = SettingsLists::displayedTabs(prefs.enabledTabs());
    list_->clear();
    for (BrimletTab tab : shown_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 4, 10, 4);
        layout->setSpacing(10);
        auto* box = new SettingsSwitch(row);
        box->setObjectName(QStringLiteral("tab.") + text(rawValue(tab)));
        // The home tab keeps its switch, but disabled, so it cannot be clicked off here.
        box->setEnabled(tab != BrimletTab::home);
        layout->addWidget(box);
        auto* icon = new QLabel;
        icon->setPixmap(Symbols::pixmap(BrimletTabInfo::symbol(tab), 16, Qt::white, devicePixelRatioF()));
        layout->addWidget(icon);
        layout->addWidget(SettingsStyle::label(text(BrimletTabInfo::title(tab))));
        layout->addStretch(1);
        auto* handle = new QLabel;
        handle->setObjectName(QStringLiteral("handle"));
        handle->setPixmap(Symbols::pixmap("line.3.horizontal", 16, Theme::tertiary(), devicePixelRatioF()));
        handle->setCursor(Qt::OpenHandCursor);
        layout->addWidget(handle);
        list_->addRow(row, 34);
        // clicked fires for the user's clicks and not for setChecked, so the refresh cannot write
        // back to the preferences. When toggledTab returns no list, nothing is stored.
        connect(box, &QCheckBox::clicked, this, [&prefs, tab](bool on) {
            if (auto stored = SettingsLists::toggledTab(prefs.enabledTabs(), tab, on)) prefs.setEnabledTabs(*stored);
        });
    }
    // Item views lay out lazily; this places the new rows at once instead of on a later event loop
    // turn.
    list_->doItemsLayout();
}

void TabsSettings::moveTabs(const std::set<size_t>& sources, size_t destination) {
    std::vector<BrimletTab> moved = SettingsLists::movedTabs(prefs().enabledTabs(), sources, destination);
    // A drop that leaves the enabled order as it was writes nothing.
    if (moved != prefs().enabledTabs()) prefs().setEnabledTabs(std::move(moved));
    // Disabled rows spring back below the enabled ones even when nothing changed.
    shown_.clear();
    // With shown_ empty, the comparison in the refresh callback differs and the rows are built
    // anew from the stored order.
    refreshNow();
}

}  // namespace brimlet
