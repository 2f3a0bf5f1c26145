#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/storage/Date.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace brimlet {

class AgentApprovalCard;
class AgentMonitor;
class AgentSessionRow;
class BrimletViewModel;
class Preferences;
class PillButton;
class ScaleFadeTransition;

// The Agents tab: the approval card alone while a permission request waits;
// otherwise the session list, or an empty state that offers to connect the
// agents. Rows and the card follow the monitor and keep their widgets by id.
class AgentsPane : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;

    AgentsPane(BrimletViewModel& vm, AgentMonitor& agents, Preferences& prefs, Clock clock = {},
               QWidget* parent = nullptr);

    enum class Mode { approval, sessions, emptyConnected, emptyNotConnected, setUp };
    Mode mode() const { return mode_; }

    // For tests.
    AgentApprovalCard* card() const { return card_; }
    AgentSessionRow* row(const std::string& sessionID) const;
    std::vector<AgentSessionRow*> rowsInOrder() const;
    bool showsClearFinished() const;
    void clearFinished();
    // "Set Up…": the settings window's Coding Agents pane where the panel has
    // one; otherwise (the snapshot mode) the snippet to paste by hand.
    void pressSetUp();
    QString setUpText() const;
    // Answers, "Clear finished" and removing a row change the pane with the
    // spring: whether that is still under way, and its end at once.
    bool isAnimating() const;
    void finishAnimations();
    const std::optional<std::string>& replyingTo() const { return replyingTo_; }

private:
    void refresh();
    void showCard();
    void showSessions();
    void showSetUp();
    void toggleReply(const std::string& sessionID);
    // Runs a change of the monitor whose effect on the pane animates.
    void withSpring(const std::function<void()>& change);
    void track(ScaleFadeTransition* transition);
    void collapse(AgentSessionRow* row);

    BrimletViewModel& vm_;
    AgentMonitor& agents_;
    Preferences& prefs_;
    Clock clock_;
    Mode mode_ = Mode::sessions;
    std::optional<std::string> selectedApprovalID_;
    std::optional<std::string> replyingTo_;
    bool showingSetUp_ = false;
    bool springing_ = false;
    std::vector<QPointer<ScaleFadeTransition>> transitions_;
    std::vector<QPointer<QVariantAnimation>> collapsing_;

    QStackedLayout* stack_;
    QWidget* cardPage_;
    QVBoxLayout* cardLayout_;
    AgentApprovalCard* card_ = nullptr;
    QWidget* listPage_;
    QPushButton* clearFinished_;
    QWidget* rowsBox_;
    QVBoxLayout* rowsLayout_;
    std::map<std::string, AgentSessionRow*> rows_;
    QWidget* emptyConnected_;
    QWidget* emptyNotConnected_;
    QWidget* setUpPage_;
    QLabel* snippet_;
};

}  // namespace brimlet
