#pragma once

#include <QWidget>
#include <optional>

#include "core/storage/Date.h"
#include "core/tasks/TaskItem.h"
#include "core/text/Calendar.h"

class QMenu;

namespace brimlet {

class FocusStarter;
class Preferences;
class TaskCheckBox;
class TaskChips;
class TaskStore;

// A small card of the week board: check box, title on up to two lines and
// the chips of an open task. It drags its task (the id alone) to another
// column and has the row's context menu.
class TaskCard : public QWidget {
    Q_OBJECT
public:
    TaskCard(const TaskItem& task, TaskStore& store, FocusStarter* focus, Preferences& prefs, Date now,
             const Calendar& calendar, QWidget* parent = nullptr);

    const TaskItem& task() const { return task_; }
    void setTask(const TaskItem& task, Date now, const Calendar& calendar);
    void fillContextMenu(QMenu& menu);
    bool isHovering() const { return hovering_; }
    TaskCheckBox* checkBox() const { return check_; }
    TaskChips* chips() const { return chips_; }
    QString titleText() const;
    // The title as drawn: at most two lines, the last elided.
    QStringList titleLines() const;
    // What a drag of this card shows: the title alone on a dark capsule.
    QPixmap dragPreview() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    TaskItem task_;
    TaskStore& store_;
    FocusStarter* focus_;
    Preferences& prefs_;
    bool hovering_ = false;
    std::optional<QPoint> pressedAt_;
    TaskCheckBox* check_;
    QWidget* title_;
    TaskChips* chips_;
};

}  // namespace brimlet
