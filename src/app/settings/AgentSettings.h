#pragma once

#include <map>
#include <optional>

#include "app/kit/SettingsForm.h"
#include "core/agents/AgentHookSetup.h"
#include "core/agents/AgentKind.h"

class QLabel;
class QPushButton;

namespace brimlet {

class AgentMonitor;

// Connecting the coding agents' hooks, the snippet to add by hand, and how
// their permission requests, updates and peeks appear.
class AgentSettings : public SettingsForm {
    Q_OBJECT
public:
    AgentSettings(Preferences& prefs, AgentMonitor* agents, QWidget* parent = nullptr);

    // Reads every agent's hook status again, and tells the monitor whether any is connected.
    void refresh();
    // Connects or disconnects; a failure shows in the error section.
    void toggle(AgentKind agent, bool connected);

    const std::map<AgentKind, AgentHookSetup::Status>& statuses() const { return statuses_; }
    const std::optional<std::string>& errorText() const { return errorText_; }
    QPushButton* connectButton(AgentKind agent) const;

protected:
    // The agents' files are read again each time the pane appears.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* agentRow(AgentKind agent);
    QWidget* manualGroup(AgentKind agent);

    AgentMonitor* agents_;
    std::map<AgentKind, AgentHookSetup::Status> statuses_;
    std::optional<std::string> errorText_;
    std::optional<AgentKind> copied_;
};

}  // namespace brimlet
