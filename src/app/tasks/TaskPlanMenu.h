#pragma once

#include <QAbstractButton>

#include "core/tasks/TaskItem.h"

class QMenu;

namespace brimlet {

class TaskStore;

// The plan menu's content: "Plan For", "Remind Me", "Snooze" (open tasks
// only), "Deadline" and the exclusive "Repeat" choice. Each entry computes
// its date when chosen and changes the task through the store by its id.
namespace TaskPlanMenuItems {
void addTo(QMenu& menu, const TaskItem& task, TaskStore& store);
}

// The small calendar button of a task row that opens the plan menu.
class TaskPlanMenu : public QAbstractButton {
    Q_OBJECT
public:
    TaskPlanMenu(TaskStore& store, QWidget* parent = nullptr);

    void setTask(const TaskItem& task);
    // "calendar.badge.clock" with a reminder, else "calendar".
    std::string symbol() const;
    // Builds the menu as the button would show it (tests read it).
    void fill(QMenu& menu) const;

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void showMenu();

    TaskStore& store_;
    TaskItem task_;
    bool hovered_ = false;
};

}  // namespace brimlet
