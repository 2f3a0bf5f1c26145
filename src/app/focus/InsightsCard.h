#pragma once

#include <QWidget>

#include "core/focus/InsightsSummary.h"

namespace brimlet {

class FocusController;

// The Focus tab's right-hand card: the streak, today's focus time, sessions
// and finished tasks, a bar per day of the last seven, and this week's line.
// Drawn afresh from the controller's insights on every change.
class InsightsCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 236;

    explicit InsightsCard(FocusController& focus, QWidget* parent = nullptr);

    // The texts the card shows for a summary.
    struct Texts {
        QString streak;  // empty without a streak
        QString focusToday, sessionsToday, sessionsCaption, tasksToday, tasksCaption;
        QString weekLine;
    };
    static Texts texts(const InsightsSummary& s);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    FocusController& focus_;
};

}  // namespace brimlet
