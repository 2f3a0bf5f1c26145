#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "app/panel/ServiceEnvironment.h"
#include "core/settings/SettingsPane.h"

namespace brimlet {

class HotKeyCenter;
class SettingsSelection;
class SettingsWindow;

// The one settings window of the process: built on the first show, then
// shown again, raised and activated on every later one.
class SettingsWindowController {
public:
    // The instance over the shared hot keys.
    static SettingsWindowController& shared();
    explicit SettingsWindowController(HotKeyCenter* hotKeys);
    ~SettingsWindowController();

    // Selects `pane` when given (else keeps the selection), builds the
    // window on first use with `services`, then shows, raises and activates it.
    void show(const ServiceEnvironment& services, std::optional<SettingsPane> pane = std::nullopt);

    SettingsWindow* window() const { return window_.get(); }
    SettingsSelection& selection() const { return *selection_; }
    // The welcome pane's "Open the Brimlet".
    std::function<void()> openBrimlet;

    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

private:
    HotKeyCenter* hotKeys_;
    std::unique_ptr<SettingsSelection> selection_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace brimlet
