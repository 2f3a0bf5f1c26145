#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/agents/AgentSession.h"
#include "core/storage/Date.h"

class QLineEdit;
class QTimer;

namespace brimlet {

class AgentBadge;
class AgentLineLabel;
class BrimletIconButton;
class Preferences;

// One coding-agent session in the Agents tab: badge, project and agent, the
// working time, what it does (or what became of a reply), changed lines,
// usage, the reply, terminal and remove buttons, and the reply field. Kept
// while its session stays listed, so updates never lose a typed reply.
class AgentSessionRow : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    AgentSessionRow(const AgentSession& session, Preferences& prefs, Clock clock, QWidget* parent = nullptr);

    // The session as now, whether its field is open, and the message of its last reply.
    void update(const AgentSession& session, bool isReplying, const std::optional<std::string>& replyMessage);
    const AgentSession& session() const { return session_; }

    std::function<void()> toggleReply;
    std::function<void(const std::string& text)> sendReply;
    std::function<void()> showTerminal;
    // The terminal's name for "Show in …"; without it, the hook's own name.
    std::function<std::optional<std::string>()> terminalName;
    std::function<void()> remove;

    // Trims the typed text; sends it and closes the field unless it is blank.
    void send();

    // For tests.
    QLineEdit* replyField() const { return field_; }
    QString statusText() const;
    QString usageText() const;
    QString workingText() const;
    bool hasReplyButton() const;
    bool hasRemoveButton() const;
    QString terminalTooltip() const;
    QString fieldTooltip() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshWorkingTime();

    AgentSession session_;
    Preferences& prefs_;
    Clock clock_;
    bool isReplying_ = false;
    AgentBadge* badge_;
    AgentLineLabel* project_;
    AgentLineLabel* agentName_;
    AgentLineLabel* working_;
    AgentLineLabel* status_;
    AgentLineLabel* added_;
    AgentLineLabel* removed_;
    AgentLineLabel* usage_;
    BrimletIconButton* replyButton_;
    BrimletIconButton* terminalButton_;
    BrimletIconButton* removeButton_;
    QWidget* fieldBox_;
    QLineEdit* field_;
    BrimletIconButton* sendButton_;
    QTimer* workingTimer_;
};

}  // namespace brimlet
