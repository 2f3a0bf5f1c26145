#pragma once

#include <vector>

#include "core/panel/Rect2D.h"
#include "core/settings/SettingTypes.h"

namespace brimlet {

// The home tab's one row of widgets: each kind has a minimum and a preferred
// width; what is left over goes to the media widget, else to calendar and tasks.
namespace HomePaneLayout {

inline constexpr double spacing = 12;

struct Item {
    HomeWidget widget = HomeWidget::media;
    double width = 0;
    friend bool operator==(const Item&, const Item&) = default;
};

double minimumWidth(HomeWidget widget, double paneHeight);
double preferredWidth(HomeWidget widget, double paneHeight);

// The widgets that fit, in list order. The first is always placed, even
// when it is wider than the pane; a later, narrower one may fit after a skip.
std::vector<Item> layout(const std::vector<HomeWidget>& widgets, Size2D pane);

}  // namespace HomePaneLayout

}  // namespace brimlet
