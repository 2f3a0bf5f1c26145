#pragma once

// The menus' look moved to the shared view kit; the Tasks views still name it
// by its old name.
#include "app/shell/PanelMenuStyle.h"

namespace brimlet {
namespace FocusMenuStyle = PanelMenuStyle;
}  // namespace brimlet
