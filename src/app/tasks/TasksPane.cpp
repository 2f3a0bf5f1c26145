/*
 * Joins the mode picker, the entry field and three stacked pages into one pane. Picking a mode
 * goes through setMode(), which saves it, passes it to the picker and the field and ends in
 * refresh(). That method recomputes the picker's counts, fills the page of the current mode only
 * and points the clock at the tasks on it. Store changes, the clock and showing the pane lead to
 * the same refresh(), so a page left behind is brought up to date when its mode returns.
 */
#include "app/tasks/TasksPane.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/panel/BrimletPanel.h"
#include "app/panel/BrimletRootView.h"
#include "app/tasks/SaveProblemNotice.h"
#include "app/tasks/TaskInputField.h"
#include "app/tasks/TaskListView.h"
#include "app/tasks/TaskModePicker.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskSummaryCard.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TaskViewClock.h"
#include "app/tasks/TaskWeekBoard.h"
#include "core/settings/DefaultsStore.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet {

TasksPane::TasksPane(TaskStore& store, FocusStarter* focus, Preferences& prefs, DefaultsStore& defaults,
                     QWidget* parent)
    : QWidget(parent), store_(store), prefs_(prefs), defaults_(defaults), mode_(TaskPaneModes::stored(defaults)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    picker_ = new TaskModePicker(this);
    // Set directly instead of through setMode(), which ends in refresh() and so needs the pages
    // that are created further down.
    picker_->setMode(mode_);
    picker_->onSelect = [this](TaskPaneMode mode) { setMode(mode); };
    top->addWidget(picker_);
    input_ = new TaskInputField(store_, prefs_, this);
    input_->setMode(mode_);
    input_->onSubmit = [this] { submit(); };
    top->addWidget(input_, 1);
    column->addLayout(top);
    saveNotice_ = new SaveProblemNotice(this);
    saveNotice_->setDiscardable(true);
    saveNotice_->onDiscard = [this] { store_.discardUnsavedChanges(); };
    column->addWidget(saveNotice_);

    stack_ = new QStackedLayout;
    todayPage_ = new QWidget(this);
    auto* todayRow = new QHBoxLayout(todayPage_);
    todayRow->setContentsMargins(0, 0, 0, 0);
    todayRow->setSpacing(12);
    today_ = new TaskListView(TaskRowContext::today, store_, focus, prefs_, todayPage_);
    todayRow->addWidget(today_, 1);
    summary_ = new TaskSummaryCard(store_, prefs_, todayPage_);
    todayRow->addWidget(summary_);
    stack_->addWidget(todayPage_);
    board_ = new TaskWeekBoard(store_, focus, prefs_, this);
    stack_->addWidget(board_);
    inbox_ = new TaskListView(TaskRowContext::inbox, store_, focus, prefs_, this);
    stack_->addWidget(inbox_);
    column->addLayout(stack_, 1);

    clock_ = new TaskViewClock(*this, [this] { refresh(); });
    connect(&store_, &TaskStore::tasksChanged, this, [this] { refresh(); });
    connect(&store_, &TaskStore::saveStateChanged, this,
            [this] { saveNotice_->setProblem(QString::fromStdString(store_.saveProblem())); });
    // The signal reports later changes only, so a problem that is already there when the pane is
    // built has to be read once here.
    saveNotice_->setProblem(QString::fromStdString(store_.saveProblem()));
    // Comes last, because refresh() uses the picker, the pages, the stack and the clock.
    refresh();
}

void TasksPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel was closed for a while: the day or a chip's time may have passed.
    refresh();
}

void TasksPane::setMode(TaskPaneMode mode) {
    bool changed = mode != mode_;
    mode_ = mode;
    // Written only on a real change; choosing the current mode again still refreshes the pane.
    if (changed) TaskPaneModes::store(defaults_, mode);
    picker_->setMode(mode);
    input_->setMode(mode);
    refresh();
}

void TasksPane::finishAnimations() {
    picker_->finishAnimation();
    input_->finishAnimations();
    summary_->finishAnimation();
}

void TasksPane::submit() {
    std::optional<Date> defaultDay;
    // In Today mode a new task gets the start of the current day as its default; in Week and Inbox
    // mode no default day is passed.
    if (mode_ == TaskPaneMode::today) defaultDay = store_.calendar().startOfDay(store_.clock());
    // The text is cleared only if the store accepted it, so a refused entry stays in the field for
    // editing.
    if (store_.add(input_->text().toStdString(), defaultDay)) input_->setText(QString());
    // The field keeps the keyboard for the next task.
    if (auto* panel = qobject_cast<BrimletPanel*>(window())) panel->makeKey();
    input_->field()->setFocus(Qt::OtherFocusReason);
}

// The count picks the wording: 0 gives the advice to add or plan a task, 1 gives "1 task waiting
// in the Inbox." and 3 gives "3 tasks waiting in the Inbox."
QString TasksPane::inboxHint(size_t inboxCount) {
    if (inboxCount == 0) return QStringLiteral("Add a task above, or plan one from the Week board.");
    return QStringLiteral("%1 task%2 waiting in the Inbox.")
        .arg(inboxCount)
        .arg(inboxCount == 1 ? QString() : QStringLiteral("s"));
}

void TasksPane::refresh() {
    // Read once and passed on, so that the lists, the counts and the clock all work from the same
    // moment, even around midnight.
    Date now = store_.clock();
    Calendar calendar = store_.calendar();
    const auto& tasks = store_.tasks();
    std::vector<TaskItem> inbox = TaskPlanner::inbox(tasks, calendar);
    // The picker counts today's open tasks in every mode.
    std::vector<TaskItem> today = TaskPlanner::today(tasks, now, calendar);
    int openToday = 0;
    // Done tasks can be in today's list but are not counted: five tasks with two of them done show
    // as 3.
    for (const auto& task : today) openToday += task.isDone ? 0 : 1;
    picker_->setCounts(openToday, static_cast<int>(inbox.size()));

    switch (mode_) {
        case TaskPaneMode::today: {
            // Two cases are told apart: a store with no tasks at all gets the introduction, while
            // one whose tasks merely lie elsewhere gets the Inbox hint.
            TaskListView::EmptyState empty;
            if (tasks.empty())
                empty = {"checklist", QStringLiteral("No tasks yet"),
                         QStringLiteral("Type above, e.g. \u201Ccall Mira tomorrow at 5pm\u201D. Turn a note line "
                                        "into a task with Ctrl+\u21A9.")};
            else
                empty = {"sun.max", QStringLiteral("Nothing planned today"), inboxHint(inbox.size())};
            today_->setItems(today, empty, now, calendar);
            // The summary card is on the Today page only, so the other modes leave it alone;
            // switching back to Today passes through here again.
            summary_->refresh();
            stack_->setCurrentWidget(todayPage_);
            clock_->follow(today, now, calendar);
            break;
        }
        case TaskPaneMode::week:
            // Making the board current in a visible pane also triggers its showEvent(), which
            // fills it.
            stack_->setCurrentWidget(board_);                        // the board follows the store itself while shown
            clock_->follow(std::vector<TaskItem>{}, now, calendar);  // the picker's counts
            break;
        case TaskPaneMode::inbox:
            inbox_->setItems(inbox,
                             {"tray", QStringLiteral("Inbox is empty"),
                              QStringLiteral("Tasks with no day land here. Plan them from the Week board.")},
                             now, calendar);
            stack_->setCurrentWidget(inbox_);
            clock_->follow(inbox, now, calendar);
            break;
    }
}

}  // namespace brimlet
