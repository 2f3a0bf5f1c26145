/*
 * Builds the widget for a tab or a home widget from two registries of factories. Factories are
 * registered first; the make functions look one up and fall back to a built-in view when there is
 * none, and the has functions answer from the same maps without building anything. A later
 * registration does not change widgets already made.
 */
#include "app/panel/BrimletPanes.h"

#include <map>

#include "app/kit/EmptyPaneView.h"
#include "app/kit/Symbols.h"
#include "app/panel/HomePane.h"
#include "app/panel/PanelPlaceholderCard.h"

namespace brimlet::BrimletPanes {

namespace {
// Created on first use, so a registration works even while other static objects are still being
// set up.
std::map<BrimletTab, Factory>& tabPanes() {
    static std::map<BrimletTab, Factory> panes;
    return panes;
}
std::map<HomeWidget, Factory>& homeWidgets() {
    static std::map<HomeWidget, Factory> widgets;
    return widgets;
}

QString text(std::string_view s) {
    // The size is passed along because a string_view need not end in a zero.
    return QString::fromUtf8(s.data(), static_cast<int>(s.size()));
}

// Symbol and title serve only the placeholder card; a registered factory does not see them.
std::string_view widgetSymbol(HomeWidget widget) {
    switch (widget) {
        case HomeWidget::media:
            return "music.note";
        case HomeWidget::calendar:
            return "calendar";
        case HomeWidget::weather:
            return "sparkles";
        case HomeWidget::mirror:
            return "camera.fill";
        case HomeWidget::focus:
            return "timer";
        case HomeWidget::tasks:
            return "checklist";
        case HomeWidget::battery:
            return "battery.25";
    }
    return "";
}

std::string_view widgetTitle(HomeWidget widget) {
    switch (widget) {
        case HomeWidget::media:
            return "Now Playing";
        case HomeWidget::calendar:
            return "Calendar";
        case HomeWidget::weather:
            return "Weather";
        case HomeWidget::mirror:
            return "Mirror";
        case HomeWidget::focus:
            return "Focus";
        case HomeWidget::tasks:
            return "Tasks";
        case HomeWidget::battery:
            return "Battery";
    }
    return "";
}
}  // namespace

void registerTabPane(BrimletTab tab, Factory factory) {
    // A second registration replaces the first, and an empty factory counts as none in the
    // lookups.
    tabPanes()[tab] = std::move(factory);
}
void registerHomeWidget(HomeWidget widget, Factory factory) {
    homeWidgets()[widget] = std::move(factory);
}

bool hasTabPane(BrimletTab tab) {
    // Home needs no registration, since makeTabPane() has a built-in pane for it.
    if (tab == BrimletTab::home) return true;
    auto it = tabPanes().find(tab);
    return it != tabPanes().end() && it->second;
}

bool hasHomeWidget(HomeWidget widget) {
    auto it = homeWidgets().find(widget);
    return it != homeWidgets().end() && it->second;
}

QWidget* makeTabPane(BrimletTab tab, BrimletViewModel& vm, QWidget* parent) {
    // Comes before the home case, so a registered factory can replace the built-in home pane. The
    // test of it->second matters because calling an empty std::function throws.
    if (auto it = tabPanes().find(tab); it != tabPanes().end() && it->second) return it->second(vm, parent);
    if (tab == BrimletTab::home) return new HomePane(vm, parent);
    return new EmptyPaneView(std::string(BrimletTabInfo::symbol(tab)), text(BrimletTabInfo::title(tab)), std::nullopt,
                             parent);
}

QWidget* makeHomeWidget(HomeWidget widget, BrimletViewModel& vm, QWidget* parent) {
    if (auto it = homeWidgets().find(widget); it != homeWidgets().end() && it->second) return it->second(vm, parent);
    // The card keeps a named place in the layout for a widget without a factory.
    return new PanelPlaceholderCard(Symbols::text(widgetSymbol(widget)), text(widgetTitle(widget)), parent);
}

}  // namespace brimlet::BrimletPanes
