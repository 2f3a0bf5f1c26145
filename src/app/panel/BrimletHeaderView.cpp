/*
 * Lays out the panel's header as two groups of buttons either side of a gap as wide as the
 * brimlet: tabs on the left, then further tabs, a separator, the pin and the settings on the
 * right. Clicks go to the view model, and its change signals lead back to refresh, so the buttons
 * show the model's state rather than their own. A changed set of tabs rebuilds the tab buttons and
 * places them again; other changes only restyle them.
 */
#include "app/panel/BrimletHeaderView.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

#include "app/kit/PanelStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletTabButton.h"
#include "core/panel/BrimletViewModel.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {
constexpr int tabSize = 26, controlSize = 24;
constexpr double groupSpacing = 3, sidePadding = 12, topPadding = 2;

// The icon font has no outlined pin; the tint tells pinned from unpinned.
std::string pinSymbol(bool pinned) {
    // Without the ligature both states use the filled pin.
    return pinned || !Symbols::ligature("pin") ? "pin.fill" : "pin";
}

QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}
}  // namespace

BrimletHeaderView::BrimletHeaderView(BrimletViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    setAttribute(Qt::WA_TranslucentBackground);
    pin_ = new BrimletIconButton(pinSymbol(false), controlSize, this);
    connect(pin_, &QAbstractButton::clicked, this, [this] { vm_.setPinned(!vm_.isPinned()); });
    settings_ = new BrimletIconButton("gearshape.fill", controlSize, this);
    settings_->setToolTip(QStringLiteral("Settings"));
    // The panel is told to close before the settings are opened.
    connect(settings_, &QAbstractButton::clicked, this, [this] {
        vm_.close();
        if (vm_.openSettings) vm_.openSettings();
    });

    subscriptions_.push_back(vm_.tabChanged().subscribe([this](const BrimletTab&) { refresh(); }));
    subscriptions_.push_back(vm_.pinnedChanged().subscribe([this](const bool&) { refresh(); }));
    // The rebuild waits for the event loop, so the buttons are not replaced in the middle of the
    // signal's delivery. Passing this as the timer's context drops the call if the header is gone
    // by then.
    auto later = [this](const auto&) { QTimer::singleShot(0, this, [this] { rebuildTabs(); }); };
    subscriptions_.push_back(vm_.prefs().enabledTabsChanged().subscribe(later));
    subscriptions_.push_back(vm_.prefs().accentChanged().subscribe(later));
    rebuildTabs();
}

// Null for a tab that is not shown at present. A returned button lives only until the next rebuild
// with other tabs.
BrimletTabButton* BrimletHeaderView::tabButton(BrimletTab tab) const {
    auto it = tabButtons_.find(tab);
    return it == tabButtons_.end() ? nullptr : it->second;
}

void BrimletHeaderView::setAgentsBadge(bool badge) {
    if (badge == agentsBadge_) return;
    agentsBadge_ = badge;
    refresh();
}

void BrimletHeaderView::rebuildTabs() {
    auto tabs = vm_.prefs().visibleTabs();
    // An accent change comes here too, with the same tabs; it keeps the buttons and goes straight
    // to refresh.
    if (tabs != tabs_) {
        // A button may still be handling an event, so it is deleted only once control is back in
        // the event loop. Clearing the map right away keeps the others from reaching it.
        for (auto& [tab, button] : tabButtons_) button->deleteLater();
        tabButtons_.clear();
        tabs_ = tabs;
        for (BrimletTab tab : tabs_) {
            auto* button = new BrimletTabButton(std::string(BrimletTabInfo::symbol(tab)), tabSize, this);
            button->setToolTip(text(BrimletTabInfo::title(tab)));
            connect(button, &QAbstractButton::clicked, this, [this, tab] { vm_.select(tab); });
            // A child added to a parent that is already visible stays hidden until it is shown.
            button->show();
            tabButtons_[tab] = button;
        }
        placeButtons();
    }
    refresh();
}

void BrimletHeaderView::refresh() {
    for (auto& [tab, button] : tabButtons_) {
        button->setActive(tab == vm_.tab());
        button->setBadge(tab == BrimletTab::agents && agentsBadge_);
    }
    bool pinned = vm_.isPinned();
    pin_->setSymbol(pinSymbol(pinned));
    pin_->setTint(pinned ? PanelStyle::accent(vm_.prefs()) : QColor(Qt::white));
    pin_->setToolTip(pinned ? QStringLiteral("Unpin (close automatically)") : QStringLiteral("Pin open"));
}

void BrimletHeaderView::resizeEvent(QResizeEvent*) {
    placeButtons();
}

void BrimletHeaderView::placeButtons() {
    double w = width(), h = height();
    double gap = vm_.brimletSize().width;
    // With a width of 600 and a gap of 200, each group gets (600 - 24 - 200) / 2 = 188. A header
    // too narrow for the gap gets groups of 0 instead of negative ones.
    double groupWidth = std::max(0.0, (w - 2 * sidePadding - gap) / 2);
    double midY = topPadding + (h - topPadding) / 2;
    auto place = [&](QWidget* button, double x, double size) {
        button->move(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(midY - size / 2)));
    };

    size_t left = leftCount(tabs_.size());
    double x = sidePadding;
    for (size_t i = 0; i < left && i < tabs_.size(); ++i) {
        place(tabButtons_[tabs_[i]], x, tabSize);
        x += tabSize + groupSpacing;
    }

    // The right group is aligned to the trailing edge: lay it out from the right.
    double right = sidePadding + groupWidth + gap + groupWidth;
    // In the same example the trailing edge is 588, so the settings start at 564, the pin at 537
    // and the separator at 530.
    double cursor = right - controlSize;
    place(settings_, cursor, controlSize);
    cursor -= groupSpacing + controlSize;
    place(pin_, cursor, controlSize);
    cursor -= groupSpacing + 3 + 1;
    separatorX_ = cursor;
    cursor -= 3 + groupSpacing;
    // Going backwards puts the last tab next to the separator, so the tabs still read in order
    // from left to right. Counting down to above left keeps i - 1 from wrapping below zero.
    for (size_t i = tabs_.size(); i > left; --i) {
        cursor -= tabSize;
        place(tabButtons_[tabs_[i - 1]], cursor, tabSize);
        cursor -= groupSpacing;
    }
    update();
}

void BrimletHeaderView::paintEvent(QPaintEvent*) {
    // A negative position means there is no separator to draw.
    if (separatorX_ < 0) return;
    QPainter p(this);
    double midY = topPadding + (height() - topPadding) / 2;
    p.fillRect(QRectF(separatorX_, midY - 7, 1, 14), Theme::separator());
}

}  // namespace brimlet
