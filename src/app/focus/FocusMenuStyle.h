#pragma once

class QMenu;

namespace brimlet {

// The dark look of the focus tab's menus, matching the panel.
namespace FocusMenuStyle {
void apply(QMenu& menu);
}

}  // namespace brimlet
