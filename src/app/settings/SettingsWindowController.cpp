/*
 * Keeps one pane selection and builds a settings window over it on the first show. Later shows
 * reuse both, so the services passed then are not used. A requested pane is selected before the
 * window is built or raised, so it comes up on that pane.
 */
#include "app/settings/SettingsWindowController.h"

#include "app/kit/HotKeyCenter.h"
#include "app/settings/SettingsSelection.h"
#include "app/settings/SettingsWindow.h"

namespace brimlet {

SettingsWindowController& SettingsWindowController::shared() {
    static auto* controller = new SettingsWindowController(&HotKeyCenter::shared());  // lives for the process
    return *controller;
}

SettingsWindowController::SettingsWindowController(HotKeyCenter* hotKeys)
    : hotKeys_(hotKeys), selection_(std::make_unique<SettingsSelection>()) {}

SettingsWindowController::~SettingsWindowController() {
    // The window holds a reference to the selection, so it must go first.
    window_.reset();
}

void SettingsWindowController::show(const ServiceEnvironment& services, std::optional<SettingsPane> pane) {
    if (pane) selection_->setPane(pane);
    if (!window_) {
        window_ = std::make_unique<SettingsWindow>(services, *selection_, hotKeys_);
        // Reads the member at call time, so openBrimlet may be assigned after the window is built.
        window_->openBrimlet = [this] {
            if (openBrimlet) openBrimlet();
        };
        window_->placeFromSavedFrame();
    }
    if (window_->isMinimized()) window_->showNormal();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

}  // namespace brimlet
