#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

#include "core/agents/AgentApproval.h"
#include "core/agents/AgentDecision.h"

class QPlainTextEdit;

namespace brimlet {

class AgentLineLabel;
class BrimletIconButton;
class PillButton;
class Preferences;

// One pending permission request: who asks and for what, a pager when
// several wait, how long the hook still waits, the exact detail, and the four
// answers. No answer is a default: Return and Space answer nothing.
class AgentApprovalCard : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    AgentApprovalCard(const AgentApproval& approval, int position, int count, Preferences& prefs, Clock clock,
                      QWidget* parent = nullptr);

    const AgentApproval& approval() const { return approval_; }
    void setPosition(int position, int count);

    // The pager: −1 previous, +1 next.
    std::function<void(int step)> select;
    // An answer button was pressed.
    std::function<void(AgentDecision decision)> decide;

    // For tests: the texts and buttons shown.
    QString titleText() const;
    QString subtitleText() const;
    QString pagerText() const;
    QString countdownText() const;
    QString detailText() const;
    QStringList buttonTitles() const;
    void press(AgentDecision decision);
    void page(int step);
    void refreshCountdown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PillButton* addAnswer(const QString& title, AgentDecision decision, const QString& tooltip);

    AgentApproval approval_;
    Preferences& prefs_;
    Clock clock_;
    AgentLineLabel* title_;
    AgentLineLabel* subtitle_;
    QWidget* pager_;
    AgentLineLabel* pagerLabel_;
    AgentLineLabel* countdown_;
    QPlainTextEdit* detail_;
    std::vector<std::pair<PillButton*, AgentDecision>> answers_;
    QTimer countdownTimer_;
};

}  // namespace brimlet
