#pragma once

#include <QWidget>

#include "app/tasks/TaskPaneMode.h"
#include "core/tasks/TaskItem.h"

class QStackedLayout;

namespace brimlet {

class DefaultsStore;
class FocusStarter;
class Preferences;
class TaskInputField;
class TaskListView;
class TaskModePicker;
class SaveProblemNotice;
class TaskStore;
class TaskSummaryCard;
class TaskViewClock;
class TaskWeekBoard;

// The Tasks tab: the mode picker and the entry field above today's list with
// its summary card, the week board, or the Inbox. The mode is kept in the
// standard defaults and shared by every panel. Built from the services
// alone; it redraws when the store publishes, when it is shown, and when a
// new day or a shown chip's time comes while it is shown.
class TasksPane : public QWidget {
    Q_OBJECT
public:
    TasksPane(TaskStore& store, FocusStarter* focus, Preferences& prefs, DefaultsStore& defaults,
              QWidget* parent = nullptr);

    TaskPaneMode mode() const { return mode_; }
    void setMode(TaskPaneMode mode);
    // Adds what the entry field holds, as Return does.
    void submit();

    TaskModePicker* picker() const { return picker_; }
    TaskInputField* inputField() const { return input_; }
    TaskListView* todayList() const { return today_; }
    TaskListView* inboxList() const { return inbox_; }
    TaskSummaryCard* summaryCard() const { return summary_; }
    TaskWeekBoard* weekBoard() const { return board_; }
    const TaskViewClock& clock() const { return *clock_; }
    SaveProblemNotice* saveNotice() const { return saveNotice_; }

    // The picker's slide and the entry chips' coming and going, jumped to
    // their ends (tests and pictures).
    void finishAnimations();

    // The hint under the Today empty state: how many wait in the Inbox.
    static QString inboxHint(size_t inboxCount);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    TaskStore& store_;
    Preferences& prefs_;
    DefaultsStore& defaults_;
    TaskPaneMode mode_;

    TaskModePicker* picker_;
    SaveProblemNotice* saveNotice_;
    TaskInputField* input_;
    QStackedLayout* stack_;
    QWidget* todayPage_;
    TaskListView* today_;
    TaskSummaryCard* summary_;
    TaskWeekBoard* board_;
    TaskListView* inbox_;
    TaskViewClock* clock_;
};

}  // namespace brimlet
