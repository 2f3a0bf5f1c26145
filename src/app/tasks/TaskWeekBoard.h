#pragma once

#include <QWidget>
#include <vector>

namespace brimlet {

class FocusStarter;
class Preferences;
class TaskDayColumn;
class TaskStore;
class TaskViewClock;

// The week board: the Inbox column, then today and the six days after it,
// side by side in a horizontal scroll. Dropping a card on a column plans the
// task for that day.
class TaskWeekBoard : public QWidget {
    Q_OBJECT
public:
    static constexpr int columnCount = 8;

    TaskWeekBoard(TaskStore& store, FocusStarter* focus, Preferences& prefs, QWidget* parent = nullptr);

    // Reads the store and the clock again (the days shift at midnight). The
    // board does so itself when shown, when the store publishes while it is
    // visible, and at a new day or a shown chip's time.
    void refresh();
    const std::vector<TaskDayColumn*>& columns() const { return columns_; }
    const TaskViewClock& clock() const { return *clock_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TaskStore& store_;
    std::vector<TaskDayColumn*> columns_;
    TaskViewClock* clock_;
};

}  // namespace brimlet
