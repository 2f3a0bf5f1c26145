#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/tasks/TaskRowContext.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

class QMenu;

namespace brimlet {

class BrimletIconButton;
class FocusStarter;
class Preferences;
class TaskCheckBox;
class TaskChips;
class TaskPlanMenu;
class TaskStore;
class TaskTitleField;
class TaskTitleText;

// One line of a task list: the check box, the title (renamed in place on a
// double click) with its chips, and while hovered the focus, plan and
// delete buttons; a context menu with the same actions. A row shows a newer
// copy of its task through setTask() and keeps its hover and edit state.
class TaskRow : public QWidget {
    Q_OBJECT
public:
    // Shown at `now` in `calendar`: the chips depend on both.
    TaskRow(const TaskItem& task, TaskRowContext context, TaskStore& store, FocusStarter* focus, Preferences& prefs,
            Date now, const Calendar& calendar, QWidget* parent = nullptr);

    const TaskItem& task() const { return task_; }
    void setTask(const TaskItem& task, Date now, const Calendar& calendar);

    bool isHovering() const { return hovering_; }
    bool isEditing() const { return editing_; }
    void startRenaming();
    void commitRename();
    void cancelRename();
    void focusOnTask();
    void remove();
    // The context menu's entries as shown for the task.
    void fillContextMenu(QMenu& menu);

    // For tests and the list.
    TaskCheckBox* checkBox() const { return check_; }
    TaskTitleField* editor() const { return editor_; }
    TaskChips* chips() const { return chips_; }
    BrimletIconButton* focusButton() const { return focusButton_; }
    BrimletIconButton* deleteButton() const { return deleteButton_; }
    TaskPlanMenu* planButton() const { return planButton_; }
    QString titleText() const;
    bool isTitleStruckThrough() const;
    void setHovering(bool hovering);

    // Dragging to reorder: set by the list for the rows that can move.
    std::function<void(TaskRow& row)> onDragBegin;
    std::function<void(QPoint global)> onDragMove;
    std::function<void(QPoint global)> onDragEnd;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateControls();
    void rememberChips(Date now, const Calendar& calendar);
    bool chipsStand(Date now, const Calendar& calendar) const;

    TaskItem task_;
    TaskRowContext context_;
    TaskStore& store_;
    FocusStarter* focus_;
    Preferences& prefs_;
    bool hovering_ = false;
    bool editing_ = false;
    std::optional<QPoint> pressedAt_;
    bool dragging_ = false;
    bool drawsCard_ = false;
    // The span of time, in one zone and locale, in which the chips shown stand.
    Date chipsFrom_;
    std::optional<Date> chipsUntil_;
    int chipsPassed_ = 0;
    std::string chipsZone_;
    std::string chipsLocale_;

    TaskCheckBox* check_;
    TaskTitleText* title_;
    TaskChips* chips_;
    TaskTitleField* editor_;
    BrimletIconButton* focusButton_;
    TaskPlanMenu* planButton_;
    BrimletIconButton* deleteButton_;
};

}  // namespace brimlet
