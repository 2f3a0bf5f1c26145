#pragma once

#include <QTimer>
#include <QWidget>

#include "core/agents/AgentKind.h"
#include "core/agents/AgentSession.h"

namespace brimlet {

class Preferences;

// An agent's glyph on a faint circle, ringed by its status: a spinning arc
// while working, orange while waiting for an answer, yellow when it needs the
// user, green when idle, none once ended.
class AgentBadge : public QWidget {
    Q_OBJECT
public:
    AgentBadge(AgentKind agent, AgentSessionStatus status, int size, Preferences& prefs, QWidget* parent = nullptr);

    void setAgent(AgentKind agent);
    void setStatus(AgentSessionStatus status);
    AgentSessionStatus status() const { return status_; }

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentKind agent_;
    AgentSessionStatus status_;
    int size_;
    Preferences& prefs_;
    QTimer spin_;
};

}  // namespace brimlet
