/*
 * Shares the pane's width among the widgets in three passes. Minimum widths decide which are
 * placed, the leftover then grows them toward their preferred widths, and what still remains goes
 * to media or to calendar and tasks. List order is priority, since an earlier widget claims its
 * minimum first.
 */
#include "core/panel/HomePaneLayout.h"

#include <algorithm>

namespace brimlet {

double HomePaneLayout::minimumWidth(HomeWidget widget, double h) {
    switch (widget) {
        case HomeWidget::media:
            return 250;
        case HomeWidget::calendar:
            return 160;
        case HomeWidget::weather:
            return 160;
        case HomeWidget::mirror:
            // The mirror follows the pane's height. Up to 110 its minimum equals its preferred
            // width, so it takes no share of the leftover.
            return std::clamp(h, 90.0, 110.0);
        case HomeWidget::focus:
            return 130;
        case HomeWidget::tasks:
            return 160;
        case HomeWidget::battery:
            return 120;
    }
    return 0;
}

double HomePaneLayout::preferredWidth(HomeWidget widget, double h) {
    switch (widget) {
        case HomeWidget::media:
            return 300;
        case HomeWidget::calendar:
            return 220;
        case HomeWidget::weather:
            return 200;
        case HomeWidget::mirror:
            return std::clamp(h, 90.0, 170.0);
        case HomeWidget::focus:
            return 150;
        case HomeWidget::tasks:
            return 220;
        case HomeWidget::battery:
            return 140;
    }
    return 0;
}

std::vector<HomePaneLayout::Item> HomePaneLayout::layout(const std::vector<HomeWidget>& widgets, Size2D pane) {
    double W = pane.width, h = pane.height;
    std::vector<Item> items;
    // The negated comparison also turns away a NaN width.
    if (!(W > 0)) return items;

    double used = 0;
    for (HomeWidget widget : widgets) {
        double m = minimumWidth(widget, h);
        double gap = items.empty() ? 0 : spacing;
        if (items.empty() || W >= used + gap + m) {
            // A first widget wider than the pane is cut to W, but used still counts its full
            // minimum, so nothing else fits and no leftover remains.
            items.push_back({widget, std::min(W, m)});
            used += gap + m;
        }
    }

    double leftover = std::max(0.0, W - used);
    double total = 0;
    std::vector<double> rooms;
    for (const Item& item : items) {
        rooms.push_back(std::max(0.0, preferredWidth(item.widget, h) - item.width));
        total += rooms.back();
    }
    if (total > 0) {
        // Each widget grows in proportion to its room, and the cap at 1 stops it at its preferred
        // width. Media and calendar in 477 use 250 + 12 + 160 = 422, leaving 55 for rooms of 50
        // and 60; the scale is 0.5 and the widths become 275 and 190.
        double scale = std::min(leftover / total, 1.0);
        for (size_t i = 0; i < items.size(); ++i) items[i].width += rooms[i] * scale;
        leftover -= total * scale;
    }

    if (leftover > 0.5) {
        auto media =
            std::find_if(items.begin(), items.end(), [](const Item& i) { return i.widget == HomeWidget::media; });
        if (media != items.end()) {
            media->width += leftover;
        } else {
            auto sharer = [](const Item& i) {
                return i.widget == HomeWidget::calendar || i.widget == HomeWidget::tasks;
            };
            // The count comes first because the rest is split evenly. Without calendar or tasks
            // the row simply stays narrower than the pane.
            auto count = std::count_if(items.begin(), items.end(), sharer);
            if (count > 0)
                for (Item& item : items)
                    if (sharer(item)) item.width += leftover / static_cast<double>(count);
        }
    }
    return items;
}

}  // namespace brimlet
