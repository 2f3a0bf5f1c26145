#pragma once

class QMenu;

namespace brimlet {

// The dark look of every menu the panel opens (context menus, pickers and
// their submenus), matching the panel rather than the desktop's light menus.
namespace PanelMenuStyle {
void apply(QMenu& menu);
}

}  // namespace brimlet
