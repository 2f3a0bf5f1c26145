#pragma once

#include <QWidget>
#include <functional>

#include "core/settings/SettingTypes.h"

namespace brimlet {

class BrimletViewModel;

// Where the tabs' panes and the home tab's widgets come from. Each area
// registers its own views at start-up; a tab or widget without one shows a
// placeholder.
namespace BrimletPanes {

using Factory = std::function<QWidget*(BrimletViewModel& vm, QWidget* parent)>;

void registerTabPane(BrimletTab tab, Factory factory);
void registerHomeWidget(HomeWidget widget, Factory factory);

// Whether an area registered its view (else the placeholder shows).
bool hasTabPane(BrimletTab tab);
bool hasHomeWidget(HomeWidget widget);

// A new pane or widget, or the placeholder.
QWidget* makeTabPane(BrimletTab tab, BrimletViewModel& vm, QWidget* parent);
QWidget* makeHomeWidget(HomeWidget widget, BrimletViewModel& vm, QWidget* parent);

}  // namespace BrimletPanes

}  // namespace brimlet
