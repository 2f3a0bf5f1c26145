/*
 * Fills a menu with planning, reminder, snooze, deadline and repeat entries for one task, and
 * opens it from a round button. addTo() uses the task it is given for what the menu shows, such as
 * the Remove entries and the checked repeat; a chosen entry goes by the task's id and reads the
 * store's clock and calendar afresh. The button keeps a copy of its task from setTask(), which
 * fill() hands on when showMenu() opens a new menu. The store has to outlive both.
 */
#include "app/tasks/TaskPlanMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include "app/kit/PanelMenuStyle.h"
#include "app/kit/Symbols.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskStore.h"
#include "app/tasks/TaskViewKit.h"
#include "core/tasks/TaskDates.h"
#include "core/tasks/TaskRepeat.h"

namespace brimlet {

using TaskViewKit::qt;

namespace TaskPlanMenuItems {

namespace {

// A date computed from the store's clock and calendar at the moment of choosing.
using DateRule = std::function<Date(Date now, const Calendar& calendar)>;

QMenu* submenu(QMenu& menu, const QString& title) {
    QMenu* sub = menu.addMenu(title);
    PanelMenuStyle::apply(*sub);
    return sub;
}

}  // namespace

void addTo(QMenu& menu, const TaskItem& task, TaskStore& store) {
    // The entries run after this function has returned, so they capture a pointer, the id and the
    // rules by value, never the reference parameters.
    TaskStore* tasks = &store;
    std::string id = task.id;
    // Each entry acts on the task as the store holds it when chosen.
    auto current = [tasks, id]() -> std::optional<TaskItem> {
        // Copied, so a setter isn't handed a reference into the store it is changing. With the
        // task gone, the entry does nothing.
        if (const TaskItem* found = tasks->task(id)) return *found;
        return std::nullopt;
    };
    Date now = store.clock();
    Calendar calendar = store.calendar();

    QMenu* plan = submenu(menu, QStringLiteral("Plan For"));
    // A missing rule leaves the day empty, which is how a task goes to the Inbox. The entry keeps
    // the rule, not a date worked out now.
    auto planFor = [&](const QString& title, std::optional<DateRule> rule) {
        plan->addAction(title, [tasks, id, rule] {
            std::optional<Date> day;
            if (rule) day = (*rule)(tasks->clock(), tasks->calendar());
            tasks->schedule(id, day);
        });
    };
    planFor(QStringLiteral("Today"), DateRule([](Date n, const Calendar& c) { return TaskDates::day(0, n, c); }));
    planFor(QStringLiteral("Tomorrow"), DateRule([](Date n, const Calendar& c) { return TaskDates::day(1, n, c); }));
    // Today and tomorrow are listed above, so these five complete the seven days: on a Monday,
    // Wednesday to Sunday. Offset 7 would bring today's weekday name again.
    for (int offset = 2; offset <= 6; ++offset)
        planFor(qt(TaskDates::longWeekday(calendar).format(TaskDates::day(offset, now, calendar))),
                DateRule([offset](Date n, const Calendar& c) { return TaskDates::day(offset, n, c); }));
    planFor(QStringLiteral("Next Week"), DateRule([](Date n, const Calendar& c) { return TaskDates::nextWeek(n, c); }));
    plan->addSeparator();
    planFor(QStringLiteral("Inbox (No Day)"), std::nullopt);

    QMenu* remind = submenu(menu, QStringLiteral("Remind Me"));
    auto remindAt = [&](const QString& title, DateRule rule) {
        remind->addAction(title, [current, tasks, rule] {
            if (auto t = current()) tasks->setReminder(*t, rule(tasks->clock(), tasks->calendar()));
        });
    };
    // adding() takes seconds: 900 is 15 minutes, so 14:50 gives 15:05.
    remindAt(QStringLiteral("In 15 Minutes"), [](Date n, const Calendar&) { return n.adding(900); });
    remindAt(QStringLiteral("In 1 Hour"), [](Date n, const Calendar&) { return n.adding(3600); });
    remindAt(QStringLiteral("This Evening (6 PM)"),
             [](Date n, const Calendar& c) { return TaskDates::next(18, n, c); });
    // day(1) picks the day and at(9) the hour on it, so the time of choosing doesn't matter:
    // Monday 8:00 and Monday 23:00 both give Tuesday 9:00.
    remindAt(QStringLiteral("Tomorrow Morning (9 AM)"),
             [](Date n, const Calendar& c) { return TaskDates::at(9, TaskDates::day(1, n, c), c); });
    // Offered only when the task had a reminder as the menu was filled; an empty value clears it.
    if (task.remindAt) {
        remind->addSeparator();
        remind->addAction(QStringLiteral("Remove Reminder"), [current, tasks] {
            if (auto t = current()) tasks->setReminder(*t, std::nullopt);
        });
    }

    // A done task gets no Snooze submenu at all; the other submenus stay.
    if (!task.isDone) {
        QMenu* snooze = submenu(menu, QStringLiteral("Snooze"));
        auto snoozeUntil = [&](const QString& title, DateRule rule) {
            snooze->addAction(title, [current, tasks, rule] {
                if (auto t = current()) tasks->snooze(*t, rule(tasks->clock(), tasks->calendar()));
            });
        };
        snoozeUntil(QStringLiteral("1 Hour"), [](Date n, const Calendar&) { return n.adding(3600); });
        snoozeUntil(QStringLiteral("Until This Evening"),
                    [](Date n, const Calendar& c) { return TaskDates::next(18, n, c); });
        snoozeUntil(QStringLiteral("Until Tomorrow"),
                    [](Date n, const Calendar& c) { return TaskDates::at(9, TaskDates::day(1, n, c), c); });
        // The next weekend morning still ahead, never one that has passed.
        snoozeUntil(QStringLiteral("Until the Weekend"),
                    [](Date n, const Calendar& c) { return TaskDates::weekendAt(10, n, c); });
        snoozeUntil(QStringLiteral("Until Next Week"),
                    [](Date n, const Calendar& c) { return TaskDates::at(9, TaskDates::nextWeek(n, c), c); });
    }

    QMenu* deadline = submenu(menu, QStringLiteral("Deadline"));
    auto deadlineAt = [&](const QString& title, DateRule rule) {
        deadline->addAction(title, [current, tasks, rule] {
            if (auto t = current()) tasks->setDeadline(*t, rule(tasks->clock(), tasks->calendar()));
        });
    };
    // Deadlines named by a day pass through endOf(), so that the whole day still counts as in
    // time.
    deadlineAt(QStringLiteral("Today"),
               [](Date n, const Calendar& c) { return TaskDates::endOf(TaskDates::day(0, n, c), c); });
    deadlineAt(QStringLiteral("Tomorrow"),
               [](Date n, const Calendar& c) { return TaskDates::endOf(TaskDates::day(1, n, c), c); });
    deadlineAt(QStringLiteral("End of the Week"), [](Date n, const Calendar& c) { return TaskDates::endOfWeek(n, c); });
    // Seven days from today, not the nextWeek() used under Plan For: on a Wednesday it means the
    // end of the following Wednesday.
    deadlineAt(QStringLiteral("Next Week"),
               [](Date n, const Calendar& c) { return TaskDates::endOf(TaskDates::day(7, n, c), c); });
    if (task.deadline) {
        deadline->addSeparator();
        deadline->addAction(QStringLiteral("Remove Deadline"), [current, tasks] {
            if (auto t = current()) tasks->setDeadline(*t, std::nullopt);
        });
    }

    QMenu* repeat = submenu(menu, QStringLiteral("Repeat"));
    // Owned by the submenu, so the group lives as long as the actions it ties together.
    auto* group = new QActionGroup(repeat);
    group->setExclusive(true);
    auto choice = [&](const QString& title, std::optional<TaskRepeat> rule) {
        QAction* action = repeat->addAction(title, [current, tasks, rule] {
            if (auto t = current()) tasks->setRepeat(*t, rule);
        });
        action->setCheckable(true);
        // Two empty optionals compare equal, so a task without a repeat has Never checked.
        action->setChecked(task.repeatRule == rule);
        group->addAction(action);
    };
    choice(QStringLiteral("Never"), std::nullopt);
    for (TaskRepeat rule : allCases<TaskRepeat>()) choice(qt(title(rule)), rule);
}

}  // namespace TaskPlanMenuItems

TaskPlanMenu::TaskPlanMenu(TaskStore& store, QWidget* parent) : QAbstractButton(parent), store_(store) {
    setToolTip(QStringLiteral("Plan, remind, snooze, deadline, repeat"));
    setCursor(Qt::PointingHandCursor);
    // Clicking the button leaves the keyboard focus where it is, so a title being typed elsewhere
    // doesn't lose it.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { showMenu(); });
}

void TaskPlanMenu::setTask(const TaskItem& task) {
    // Compared before task_ is replaced. The symbol is the only thing painted from the task, so
    // other changes need no repaint.
    bool symbolChanged = task.remindAt.has_value() != task_.remindAt.has_value();
    task_ = task;
    if (symbolChanged) update();
}

std::string TaskPlanMenu::symbol() const {
    return task_.remindAt ? "calendar.badge.clock" : "calendar";
}

void TaskPlanMenu::fill(QMenu& menu) const {
    PanelMenuStyle::apply(menu);
    TaskPlanMenuItems::addTo(menu, task_, store_);
}

void TaskPlanMenu::showMenu() {
    // Not a child of the button: an entry can take the row away while it runs.
    QMenu menu;
    fill(menu);
    // Spans the whole exec(), which runs its own event loop and returns only when the menu has
    // closed.
    TaskViewKit::BusyScope busy(this);
    menu.exec(mapToGlobal(QPoint(0, height() + 2)));
}

void TaskPlanMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ || isDown()) {
        p.setPen(Qt::NoPen);
        // Pressed wins over hovered: 0.22 against 0.12.
        p.setBrush(Theme::white(isDown() ? 0.22 : 0.12));
        p.drawEllipse(QRectF(rect()));
    }
    p.setPen(Theme::white(hovered_ ? 1.0 : 0.8));
    QFont font = Symbols::font(13);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.drawText(QRectF(rect()), Qt::AlignCenter, Symbols::text(symbol()));
}

void TaskPlanMenu::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TaskPlanMenu::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

}  // namespace brimlet
