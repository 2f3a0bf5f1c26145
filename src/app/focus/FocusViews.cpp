/*
 * Hooks the Focus tab and the home widget into the panels by registering factories that build them
 * on request.
 */
#include "app/focus/FocusViews.h"

#include "app/focus/FocusPane.h"
#include "app/focus/FocusWidget.h"
#include "app/panel/BrimletPanes.h"

namespace brimlet::FocusViews {

void registerViews(FocusController& focus, FocusSoundPlayer& sounds, KeepAwakeController& keepAwake,
                   Preferences& prefs) {
    // The factories hold references, not copies, so these four objects must outlive every later
    // call to a factory.
    BrimletPanes::registerTabPane(BrimletTab::focus,
                                  [&focus, &sounds, &keepAwake, &prefs](BrimletViewModel&, QWidget* parent) {
                                      return new FocusPane(focus, sounds, keepAwake, prefs, parent);
                                  });
    BrimletPanes::registerHomeWidget(HomeWidget::focus, [&focus, &prefs](BrimletViewModel&, QWidget* parent) {
        return new FocusWidget(focus, prefs, parent);
    });
}

}  // namespace brimlet::FocusViews
