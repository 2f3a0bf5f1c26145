/*
 * Gives a menu the panel's dark look through one style sheet, which replaces any sheet set on that
 * menu before.
 */
#include "app/kit/PanelMenuStyle.h"

#include <QMenu>

namespace brimlet::PanelMenuStyle {

void apply(QMenu& menu) {
    // A checked item under the pointer matches both :selected and :checked, and the later of the
    // two would put orange text on the orange fill. The :checked:selected rule is more specific
    // and keeps that text black, so it has to stay when either colour changes.
    menu.setStyleSheet(
        QStringLiteral("QMenu { background: #232325; color: white; border: 1px solid rgba(255,255,255,0.12);"
                       " padding: 5px; font-size: 13px; }"
                       "QMenu::item { padding: 4px 22px 4px 8px; border-radius: 5px; background: transparent; }"
                       "QMenu::item:selected { background: rgba(255,149,0,0.85); color: black; }"
                       "QMenu::item:disabled { color: rgba(255,255,255,0.45); }"
                       "QMenu::item:checked { color: #ff9f0a; }"
                       "QMenu::item:checked:selected { color: black; }"
                       "QMenu::icon:checked { background: rgba(255,149,0,0.3); border-radius: 3px; }"
                       "QMenu::icon { padding-left: 6px; }"
                       "QMenu::indicator { width: 12px; height: 12px; left: 6px; }"
                       "QMenu::separator { height: 1px; background: rgba(255,255,255,0.1); margin: 4px 6px; }"
                       "QMenu::right-arrow { width: 8px; height: 8px; }"));
}

}  // namespace brimlet::PanelMenuStyle
