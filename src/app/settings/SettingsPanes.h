#pragma once

#include <functional>

#include "core/settings/SettingsPane.h"

class QWidget;

namespace brimlet {

class HotKeyCenter;
class ServiceEnvironment;
class SettingsSelection;

// Builds the view of one settings pane over the shared services; the
// settings window and the snapshot scenes build their panes here.
namespace SettingsPanes {

struct Context {
    const ServiceEnvironment& services;
    SettingsSelection& selection;
    // Suspended while a shortcut records; may be null.
    HotKeyCenter* hotKeys = nullptr;
    // "Open the Brimlet" of the welcome pane; may be empty.
    std::function<void()> openBrimlet;
};

QWidget* make(SettingsPane pane, const Context& context, QWidget* parent = nullptr);

}  // namespace SettingsPanes

}  // namespace brimlet
