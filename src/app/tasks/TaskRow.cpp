/*
 * Builds and runs one row of a task list. The row keeps its own copy of the task but does not edit
 * it: the check box, rename, delete and menu entries call the store, and the row shows the result
 * once setTask() is given the newer copy. Hover and edit flags meet in updateControls(), which
 * decides what is visible. Presses and moves become drag callbacks once the pointer has travelled
 * far enough.
 */
#include "app/tasks/TaskRow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

#include "app/kit/BrimletIconButton.h"
#include "app/kit/FocusStarter.h"
#include "app/kit/PanelMenuStyle.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/Theme.h"
#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/tasks/TaskCheckBox.h"
#include "app/tasks/TaskChips.h"
#include "app/tasks/TaskPlanMenu.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TaskTitleText.h"
#include "app/tasks/TaskViewKit.h"
#include "core/settings/Preferences.h"

namespace brimlet {

using TaskViewKit::qt;

// The store and preferences are held by reference and must outlive the row; the focus starter may
// be null. The time and calendar are used only during the call.
TaskRow::TaskRow(const TaskItem& task, TaskRowContext context, TaskStore& store, FocusStarter* focus,
                 Preferences& prefs, Date now, const Calendar& calendar, QWidget* parent)
    : QWidget(parent), context_(context), store_(store), focus_(focus), prefs_(prefs) {
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(8);

    check_ = new TaskCheckBox(14, this);
    connect(check_, &QAbstractButton::clicked, this, [this] { store_.toggle(task_); });
    row->addWidget(check_);

    title_ = new TaskTitleText(PanelStyle::font(12.5, QFont::Medium), this);
    title_->onDoubleClick = [this] { startRenaming(); };
    row->addWidget(title_, 0);
    chips_ = new TaskChips(this);
    row->addWidget(chips_);
    editor_ = new TaskTitleField(this);
    editor_->setFont(PanelStyle::font(12.5));
    editor_->setPlaceholderText(QStringLiteral("Task"));
    editor_->hide();
    editor_->onEscape = [this] { cancelRename(); };
    connect(editor_, &QLineEdit::returnPressed, this, [this] { commitRename(); });
    row->addWidget(editor_, 1);
    // Takes up the spare width, so the buttons stay at the right edge.
    row->addStretch(1);

    focusButton_ = new BrimletIconButton("timer", 20, this);
    focusButton_->setTint(Qt::white);
    focusButton_->setToolTip(QStringLiteral("Focus on this task"));
    connect(focusButton_, &QAbstractButton::clicked, this, [this] { focusOnTask(); });
    row->addWidget(focusButton_);
    planButton_ = new TaskPlanMenu(store_, this);
    row->addWidget(planButton_);
    deleteButton_ = new BrimletIconButton("trash", 20, this);
    deleteButton_->setTint(Qt::white);
    deleteButton_->setToolTip(QStringLiteral("Delete"));
    connect(deleteButton_, &QAbstractButton::clicked, this, [this] { remove(); });
    row->addWidget(deleteButton_);

    // Comes last, since it uses the child widgets made above. With chipsUntil_ still empty, this
    // first call cannot return early, even for a task equal to the default one.
    setTask(task, now, calendar);
}

void TaskRow::setTask(const TaskItem& task, Date now, const Calendar& calendar) {
    // Set before the early return below, so a changed accent reaches the check box of an otherwise
    // unchanged row.
    check_->setAccent(PanelStyle::accent(prefs_));
    // A list republishes every row on every change: a row whose task and
    // chips still stand has nothing to do, so nothing is laid out or drawn.
    if (chipsUntil_ && task == task_ && chipsStand(now, calendar)) return;
    // Compared before task_ is overwritten. True when only the chips are out of date, in which
    // case the plan button already has this task.
    bool sameTask = chipsUntil_ && task == task_;
    task_ = task;
    check_->setDone(task_.isDone);
    title_->setText(qt(task_.title));
    title_->setDone(task_.isDone);
    chips_->setChips(TaskChips::forTask(task_, context_, now, calendar));
    rememberChips(now, calendar);
    if (!sameTask) planButton_->setTask(task_);
    updateControls();
}

namespace {

// Which of the task's reminder and deadline have passed: the chips' tints.
int passed(const TaskItem& task, Date now) {
    // Bit 1 is the reminder, bit 2 the deadline. With a reminder at 9:00 and a deadline at 17:00
    // the result is 0 at exactly 9:00, 1 just after it and 3 after 17:00.
    return (task.remindAt && *task.remindAt < now ? 1 : 0) | (task.deadline && *task.deadline < now ? 2 : 0);
}

}  // namespace

void TaskRow::rememberChips(Date now, const Calendar& calendar) {
    // Otherwise the chips' texts change only at midnight (day labels).
    Date today = calendar.startOfDay(now);
    chipsFrom_ = today;
    // If the next day cannot be computed, the span ends at its own `now`, so the chips are built
    // again on the next call.
    chipsUntil_ = calendar.addingDays(1, today).value_or(now);
    chipsPassed_ = passed(task_, now);
    chipsZone_ = calendar.timeZoneID();
    chipsLocale_ = calendar.localeID();
}

bool TaskRow::chipsStand(Date now, const Calendar& calendar) const {
    // The lower bound catches a clock set back to an earlier day; the passed bits catch a reminder
    // or deadline that went by within the day.
    return chipsUntil_ && chipsFrom_ <= now && now < *chipsUntil_ && passed(task_, now) == chipsPassed_ &&
           calendar.timeZoneID() == chipsZone_ && calendar.localeID() == chipsLocale_;
}

QString TaskRow::titleText() const {
    return title_->text();
}

bool TaskRow::isTitleStruckThrough() const {
    return title_->isDone();
}

void TaskRow::updateControls() {
    title_->setVisible(!editing_);
    chips_->setVisible(!editing_ && !chips_->chips().empty());
    editor_->setVisible(editing_);
    bool showTools = hovering_ && !editing_;
    // A done task keeps only the delete button.
    focusButton_->setVisible(showTools && !task_.isDone);
    planButton_->setVisible(showTools && !task_.isDone);
    deleteButton_->setVisible(showTools);
    // The row itself draws only the hover card.
    bool card = hovering_ && !editing_;
    // Repaints only when the card appears or goes.
    if (card != drawsCard_) {
        drawsCard_ = card;
        update();
    }
}

void TaskRow::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    updateControls();
}

void TaskRow::startRenaming() {
    // Filled from the task each time, so a draft left by a cancelled rename never returns.
    editor_->setText(qt(task_.title));
    editing_ = true;
    updateControls();
    if (auto* panel = qobject_cast<BrimletPanel*>(window())) panel->makeKey();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
}

void TaskRow::commitRename() {
    // Return has no effect once editing has ended.
    if (!editing_) return;
    std::string draft = editor_->text().toStdString();
    editing_ = false;
    updateControls();
    // Called after editing has ended, because the store emits tasksChanged within this call and
    // listeners then find the row out of edit mode. A title that is empty once normalized is
    // ignored by the store, and the old one stays.
    store_.rename(task_, draft);
}

void TaskRow::cancelRename() {
    editing_ = false;
    updateControls();
}

void TaskRow::focusOnTask() {
    if (focus_) focus_->start(static_cast<double>(prefs_.focusDefaultMinutes()), task_.title);
}

void TaskRow::remove() {
    store_.remove(task_);
}

void TaskRow::fillContextMenu(QMenu& menu) {
    PanelMenuStyle::apply(menu);
    // The row is the context object of its own entries, so Qt drops their connections if the row
    // is destroyed while the menu is open.
    menu.addAction(task_.isDone ? QStringLiteral("Mark as Not Done") : QStringLiteral("Mark as Done"), this,
                   [this] { store_.toggle(task_); });
    menu.addAction(QStringLiteral("Rename"), this, [this] { startRenaming(); });
    menu.addAction(QStringLiteral("Focus on This"), this, [this] { focusOnTask(); });
    menu.addSeparator();
    TaskPlanMenuItems::addTo(menu, task_, store_);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete"), this, [this] { remove(); });
}

void TaskRow::enterEvent(QEnterEvent*) {
    setHovering(true);
}

void TaskRow::leaveEvent(QEvent*) {
    setHovering(false);
}

void TaskRow::mousePressEvent(QMouseEvent* event) {
    // Only notes where a drag could start; without onDragBegin the row cannot be dragged.
    if (event->button() == Qt::LeftButton && onDragBegin && !editing_) pressedAt_ = event->globalPosition().toPoint();
    QWidget::mousePressEvent(event);
}

void TaskRow::mouseMoveEvent(QMouseEvent* event) {
    QPoint global = event->globalPosition().toPoint();
    // The distance is horizontal plus vertical: with a start distance of 10, a move of 6 across
    // and 4 down begins the drag.
    if (pressedAt_ && !dragging_ && (global - *pressedAt_).manhattanLength() >= QApplication::startDragDistance() &&
        onDragBegin) {
        dragging_ = true;
        onDragBegin(*this);
    }
    // The move that begins the drag is reported too, after onDragBegin.
    if (dragging_ && onDragMove) onDragMove(global);
    QWidget::mouseMoveEvent(event);
}

void TaskRow::mouseReleaseEvent(QMouseEvent* event) {
    bool wasDragging = dragging_;
    // Cleared before the callback, since the row may be gone after it.
    dragging_ = false;
    pressedAt_.reset();
    if (wasDragging && onDragEnd) {
        // The list may rebuild this row when the drop reorders: nothing after.
        onDragEnd(event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TaskRow::contextMenuEvent(QContextMenuEvent* event) {
    // Not a child of the row: an entry can take the row away while the menu runs.
    QMenu menu;
    fillContextMenu(menu);
    TaskViewKit::BusyScope busy(this);
    // Blocks in its own event loop until the menu closes, so chosen entries and store signals can
    // run before it returns.
    menu.exec(event->globalPos());
}

void TaskRow::paintEvent(QPaintEvent*) {
    if (!drawsCard_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::white(0.05));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace brimlet
