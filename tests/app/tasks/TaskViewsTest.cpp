/*
 * Drives the task panel's widgets over a store and a clock value, `now`, that a case can move, and
 * checks both what they show and what clicks, keys, drops and menu entries write back. A typical
 * case adds tasks through the fixture's helpers, builds a view on the same store, acts on it with
 * Qt test events or direct calls, and reads the view or the store again. Animations are paused and
 * set to a fixed time so that mid-way states repeat, or finished before a picture is saved. The
 * motion switch in Theme is shared by all cases, so one that turns it off turns it on again.
 */
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "TaskViewsFixture.h"
#include "app/kit/BrimletIconButton.h"
#include "app/kit/PanelStyle.h"
#include "app/kit/PillButton.h"
#include "app/kit/ScaleFadeTransition.h"
#include "app/kit/Theme.h"
#include "app/tasks/TaskCard.h"
#include "app/tasks/TaskCheckBox.h"
#include "app/tasks/TaskChips.h"
#include "app/tasks/TaskDayColumn.h"
#include "app/tasks/TaskDragItem.h"
#include "app/tasks/TaskInputField.h"
#include "app/tasks/TaskListView.h"
#include "app/tasks/TaskModePicker.h"
#include "app/tasks/TaskPlanMenu.h"
#include "app/tasks/TaskRow.h"
#include "app/tasks/TaskSummaryCard.h"
#include "app/tasks/TaskTitleField.h"
#include "app/tasks/TaskViewClock.h"
#include "app/tasks/TaskWeekBoard.h"
#include "app/tasks/TasksPane.h"
#include "app/tasks/TasksWidget.h"
#include "core/tasks/TaskPlanner.h"

namespace brimlet::test {
namespace {

// The actions of a menu as "Sub/Entry" paths, separators left out.
QStringList paths(const QMenu& menu, const QString& prefix = {}) {
    // Recurses into submenus. An action that opens a submenu adds its children's paths and not one
    // of its own, so "Plan For" holding "Today" gives just "Plan For/Today", and an empty submenu
    // leaves no trace in the list.
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) continue;
        QString path = prefix + action->text();
        if (action->menu())
            out += paths(*action->menu(), path + QLatin1Char('/'));
        else
            out << path;
    }
    return out;
}

// Descends one menu level for each part of the path and compares labels exactly, so a label with a
// slash in it cannot be reached. The result is null when a part has no match or when an inner part
// opens no submenu. If two entries of one level share a label, the later one is taken.
QAction* find(const QMenu& menu, const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'));
    const QMenu* current = &menu;
    for (int i = 0; i < parts.size(); ++i) {
        QAction* match = nullptr;
        for (QAction* action : current->actions())
            if (action->text() == parts[i]) match = action;
        if (!match) return nullptr;
        // The last part may name a submenu's own action: "Snooze" returns the action whose menu()
        // is the submenu, which lets callers open it or check that it is absent.
        if (i + 1 == parts.size()) return match;
        if (!match->menu()) return nullptr;
        current = match->menu();
    }
    // Reached only with no parts at all. QString::split gives one empty part even for an empty
    // path, so the returns inside the loop are the ones that decide.
    return nullptr;
}

// Keeps the order of the vector, which is what the drag case compares after a move.
std::vector<std::string> titles(const std::vector<TaskItem>& tasks) {
    std::vector<std::string> out;
    for (const auto& t : tasks) out.push_back(t.title);
    return out;
}

using ChipsFixture = TaskViewsFixture;

// Checks a table of task, context and moment against the chips each should give. The moment is
// passed in with each row, so one task can be looked at before and after its reminder without
// moving the fixture's clock.
TEST_F(ChipsFixture, ChipsTellReminderCarryOverDeadlineAndRepeatAsTheContextAllows) {
    Calendar c = berlin();
    // Writes each chip as "symbol text tint filled" and joins several with " | ". A chip without
    // text shows "-", and the trailing space of an unfilled chip is trimmed, so a lone repeat chip
    // reads "repeat - " plus its tint. The tint is written with its alpha, so two colours that
    // differ only in opacity do not compare equal.
    auto chips = [&](const TaskItem& task, TaskRowContext context, Date when) {
        QStringList out;
        for (const auto& chip : TaskChips::forTask(task, context, when, c))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(QString::fromStdString(chip.symbol), chip.text.value_or(QStringLiteral("-")),
                            chip.tint.name(QColor::HexArgb), chip.filled ? QStringLiteral("filled") : QString())
                       .trimmed();
        return out.join(QStringLiteral(" | "));
    };
    const QString orange = PanelStyle::systemOrange().name(QColor::HexArgb),
                  red = PanelStyle::systemRed().name(QColor::HexArgb), grey = Theme::secondary().name(QColor::HexArgb),
                  faint = Theme::tertiary().name(QColor::HexArgb);
    // Reminds at 9:00 on the 16th. The first two table rows look at it at 10:00, when it is
    // overdue and the chip is orange and filled, and at 8:00, when it is still ahead and the chip
    // is plain grey.
    TaskItem nine(makeUUIDString(), "call", false, at(15, 9));
    nine.day = at(16, 0);
    nine.remindAt = at(16, 9);
    struct Case {
        TaskItem task;
        TaskRowContext context;
        Date when;
        QString expected;
    };
    // Shown in two contexts: the inbox has to name the day, "Tomorrow 5:00 PM", while a day's own
    // column already says which day it is and shows "5:00 PM" alone.
    TaskItem tomorrow = nine;
    tomorrow.remindAt = at(17, 17);
    tomorrow.day = at(17, 0);
    // Planned for the 15th and looked at on the 16th. The today context marks it as carried over
    // with a filled red "Yesterday"; the inbox context gives no chip, hence the empty expected
    // string.
    TaskItem carried(makeUUIDString(), "old", false, at(14, 9));
    carried.day = at(15, 0);
    TaskItem dueTomorrow(makeUUIDString(), "file", false, at(14, 9));
    // A deadline at 23:59 stands for the whole day and shows without a time, as "Tomorrow" or
    // "Sat". The one at 9:00 further down does show its time, "Today 9:00 AM", and is red because
    // 9:00 has passed.
    dueTomorrow.deadline = at(17, 23, 59);
    TaskItem dueLater = dueTomorrow;
    dueLater.deadline = at(19, 23, 59);
    TaskItem duePast = dueTomorrow;
    duePast.deadline = at(16, 9);
    // Done, with a reminder that has come due: no bell is expected, just the repeat chip in the
    // faintest tint. Its wording is in the tooltip, which is checked separately below because the
    // table compares no tooltips.
    TaskItem doneWeekly(makeUUIDString(), "water", true, at(14, 9));
    doneWeekly.repeatRule = TaskRepeat::weekly;
    doneWeekly.remindAt = at(16, 9);
    const std::vector<Case> cases = {
        {nine, TaskRowContext::today, at(16, 10), "bell.fill 9:00 AM " + orange + " filled"},
        {nine, TaskRowContext::today, at(16, 8), "bell.fill 9:00 AM " + grey},
        {tomorrow, TaskRowContext::inbox, now, "bell.fill Tomorrow 5:00 PM " + grey},
        {tomorrow, TaskRowContext::day, now, "bell.fill 5:00 PM " + grey},
        {carried, TaskRowContext::today, now, "calendar Yesterday " + red + " filled"},
        {carried, TaskRowContext::inbox, now, ""},
        {dueTomorrow, TaskRowContext::inbox, now, "flag.fill Tomorrow " + orange + " filled"},
        {dueLater, TaskRowContext::inbox, now, "flag.fill Sat " + grey},
        {duePast, TaskRowContext::inbox, now, "flag.fill Today 9:00 AM " + red + " filled"},
        {doneWeekly, TaskRowContext::today, now, "repeat - " + faint},
    };
    for (const auto& c2 : cases) EXPECT_EQ(chips(c2.task, c2.context, c2.when), c2.expected) << c2.task.title;
    auto repeat = TaskChips::forTask(doneWeekly, TaskRowContext::today, now, c);
    // Must be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_EQ(repeat[0].toolTip, QStringLiteral("Every week"));
}

// Types whole sentences and reads the chips beside the field, which preview the reminder, deadline
// and repeat found in the text before anything is added to the store.
TEST_F(ChipsFixture, TheEntryFieldPreviewsWhatTheTextWillGet) {
    TaskInputField field(*store, prefs);
    field.resize(460, 30);
    field.show();
    // A hidden strip counts as no chips, whatever list it still holds, so the result is what a
    // user would see. Each entry is the symbol and the text with a space between.
    auto shown = [&] {
        QStringList out;
        if (field.previewChips()->isHidden()) return out;
        for (const auto& chip : field.previewChips()->chips())
            out << QString::fromStdString(chip.symbol) + QLatin1Char(' ') + chip.text.value_or(QString());
        return out;
    };
    QTest::keyClicks(field.field(), QStringLiteral("call mom tomorrow at 5pm every week"));
    EXPECT_EQ(shown(), (QStringList{"bell.fill Tomorrow 5:00 PM", "repeat week"}));
    // The chips arrive with an animation; finishing it first keeps the saved picture from showing
    // them half faded in.
    field.finishAnimations();
    save(field, QStringLiteral("entry-chips.png"));

    field.setText(QStringLiteral("pay rent every month by friday"));
    QStringList rent = shown();
    // Tested by content rather than by the full list: the order of the two chips is left open, and
    // the deadline is matched by its start, so a time after "Fri" would pass as well.
    EXPECT_TRUE(rent.contains(QStringLiteral("repeat month"))) << rent.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(std::any_of(rent.begin(), rent.end(), [](const QString& s) { return s.startsWith("flag.fill Fri"); }))
        << rent.join(QLatin1Char(',')).toStdString();
    field.finishAnimations();
    save(field, QStringLiteral("entry-chips-rent.png"));

    field.setText(QStringLiteral("buy milk"));
    EXPECT_TRUE(shown().isEmpty());
    field.setText(QStringLiteral("  \t "));
    // Whitespace is treated like an empty field and gives no preview at all, unlike "buy milk",
    // where the check is that no chips are shown.
    EXPECT_FALSE(field.preview());
    field.setText(QString());
    field.finishAnimations();
    save(field, QStringLiteral("entry-empty.png"));
}

// The columns of the field's picture that hold the chips' ink.
std::pair<int, int> inkColumns(QWidget& field, int fromX) {
    // Draws the field on black and scans its columns from fromX to the right for pixels with a
    // grey value above 70 of 255. The result is the first and last such column, or -1 and -1 when
    // nothing was found, so callers have to rule that out before they compare edges.
    QImage image(field.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // DrawChildren alone leaves out the window background, so the black fill stays behind the
    // chips and the brightness threshold picks out what the children paint.
    field.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    p.end();
    int left = -1, right = -1;
    for (int x = fromX; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) > 70) {
                // The left edge is set once, while the right edge moves with each hit. As x only
                // grows, it ends on the last inked column.
                if (left < 0) left = x;
                right = x;
            }
    return {left, right};
}

// Follows the chip strip through arriving, changing while shown, leaving, and switching with
// motion off. The order matters: the resting edges are measured between the first two stages and
// the third, and the leaving picture is compared with them.
TEST_F(ChipsFixture, TheEntryChipsComeAndGoWithAScaleFromTheTrailingEdgeAndAFade) {
    TaskInputField field(*store, prefs);
    field.resize(460, 30);
    field.show();
    QTest::keyClicks(field.field(), QStringLiteral("call mom"));
    EXPECT_FALSE(field.chipsTransition()) << "no dates, no chips";
    QTest::keyClicks(field.field(), QStringLiteral(" tomorrow"));
    ScaleFadeTransition* entering = field.chipsTransition();
    ASSERT_TRUE(entering);
    EXPECT_EQ(entering->direction(), ScaleFadeTransition::Direction::enter);
    EXPECT_EQ(entering->animation().duration(), Theme::quickSpring.durationMilliseconds());
    // Paused before its time is set, so that the running timer cannot move it on between the
    // checks. At 30 ms both opacity and scale must lie strictly between their start and end
    // values.
    entering->animation().pause();
    entering->animation().setCurrentTime(30);
    EXPECT_GT(entering->opacity(), 0);
    EXPECT_LT(entering->opacity(), 1);
    EXPECT_GT(entering->scale(), 0.9);
    EXPECT_LT(entering->scale(), 1);
    save(field, QStringLiteral("entry-chips-entering.png"));

    // Other chips while shown: no picture of the old ones stays over them.
    QTest::keyClicks(field.field(), QStringLiteral(" at 5pm"));
    EXPECT_FALSE(field.chipsTransition());
    EXPECT_EQ(field.previewChips()->chips().front().symbol, "bell.fill");
    // Taken while the strip is still laid out. The later scan of the leaving picture needs the
    // same starting column, and by then the strip itself is hidden. Both scans start four pixels
    // further left to include its edge.
    int chipsX = field.previewChips()->x();
    auto [restLeft, restRight] = inkColumns(field, chipsX - 4);
    // Also proves that ink was found: a scan without any gives -1, which is below this bound for a
    // strip near the trailing end of a 460 pixel field.
    ASSERT_GE(restLeft, chipsX - 4);

    // Going: the chips leave the layout at once; their picture shrinks
    // towards the trailing edge, which stays where it was.
    field.setText(QStringLiteral("call mom"));
    EXPECT_TRUE(field.previewChips()->isHidden());
    ScaleFadeTransition* leaving = field.chipsTransition();
    ASSERT_TRUE(leaving);
    EXPECT_EQ(leaving->direction(), ScaleFadeTransition::Direction::leave);
    leaving->animation().pause();
    leaving->animation().setCurrentTime(60);
    EXPECT_LT(leaving->scale(), 1);
    // The same scan at 60 ms into leaving. Scaling about the trailing edge moves the left column
    // to the right by more than a pixel, while the right column may differ by one at most, which
    // allows for smoothing of the scaled picture.
    auto [midLeft, midRight] = inkColumns(field, chipsX - 4);
    EXPECT_GT(midLeft, restLeft + 1) << "the leading edge moves in";
    EXPECT_NEAR(midRight, restRight, 1) << "the trailing edge stays";
    save(field, QStringLiteral("entry-chips-leaving.png"));
    // Carrying a QAbstractAnimation to its end time stops it and reports it as finished, even from
    // the paused state. The field must then let go of the transition, so `leaving` is not used
    // after this line.
    leaving->animation().setCurrentTime(leaving->animation().duration());
    EXPECT_FALSE(field.chipsTransition());
    // Looks at visibility and not at mere presence, so an overlay that is already hidden but still
    // a child of the field passes.
    EXPECT_TRUE(std::none_of(field.children().begin(), field.children().end(), [](QObject* child) {
        auto* overlay = qobject_cast<ScaleFadeTransition*>(child);
        return overlay && overlay->isVisible();
    })) << "the overlay goes when settled";

    // Without motion (the snapshot renderer) they come and go at once.
    Theme::setMotionEnabled(false);
    field.setText(QStringLiteral("call mom friday"));
    EXPECT_FALSE(field.chipsTransition());
    EXPECT_FALSE(field.previewChips()->isHidden());
    EXPECT_FALSE(field.previewChips()->graphicsEffect()) << "shown as it is";
    // The switch is static and outlives this case; the cases that wait for a running animation
    // need it on. The checks in between are EXPECTs, which carry on after a failure, so this line
    // is still reached.
    Theme::setMotionEnabled(true);
}

using PaneFixture = TaskViewsFixture;

// Walks the today list from an empty store, to a store with inbox tasks only, to a single done
// task. The pane is not refreshed by hand in between: it has to follow the store's changes itself.
TEST_F(PaneFixture, TheTodayEmptyStateSaysWhetherAnythingExistsAtAll) {
    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    pane.show();
    ASSERT_TRUE(pane.todayList()->showsEmptyState());
    EXPECT_EQ(pane.todayList()->emptyState().title, QStringLiteral("No tasks yet"));
    EXPECT_TRUE(pane.todayList()->emptyState().subtitle.contains(QStringLiteral("Ctrl+\u21A9")));
    save(pane, QStringLiteral("today-no-tasks.png"));

    add("read the lease");
    add("call the bank");
    EXPECT_EQ(pane.todayList()->emptyState().title, QStringLiteral("Nothing planned today"));
    // Neither task has a day, so both count as waiting in the inbox and today stays empty. The two
    // direct calls below cover the other forms of the sentence: the singular for 1, and for 0 a
    // hint on how to add a task.
    EXPECT_EQ(pane.todayList()->emptyState().subtitle, QStringLiteral("2 tasks waiting in the Inbox."));
    EXPECT_EQ(TasksPane::inboxHint(1), QStringLiteral("1 task waiting in the Inbox."));
    EXPECT_EQ(TasksPane::inboxHint(0), QStringLiteral("Add a task above, or plan one from the Week board."));
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::inbox), 2);
    save(pane, QStringLiteral("today-nothing-planned.png"));

    // Only tasks done today: those rows, not the empty state.
    TaskItem done = today("stretch");
    store->toggle(done);
    EXPECT_FALSE(pane.todayList()->showsEmptyState());
}

// Checks that showing a view is enough to bring it up to date. The clock is moved while the views
// are hidden and the store stays as it is, so no change signal can do the work instead.
TEST_F(PaneFixture, ShownAgainAfterMidnightEveryViewShowsTheNewDay) {
    today("water the plants");
    TaskItem rent = add("pay the rent", [](TaskItem& t) { t.day = at(17, 0); });
    add("call the bank", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 15);
    });
    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    TasksWidget widget(*store, prefs);
    widget.resize(300, 160);
    pane.show();
    widget.show();
    // The plants and the bank are planned for the 16th. The rent is planned for the 17th and must
    // have no row yet.
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::today), 2);
    EXPECT_FALSE(pane.todayList()->row(rent.id));
    // While shown, the views wait for the next time something turns: the reminder, then midnight.
    EXPECT_EQ(pane.clock().scheduled(), at(16, 15));
    EXPECT_EQ(widget.clock().scheduled(), at(16, 15));
    // With no tasks there is no reminder to wait for, so the next turning point is the coming
    // midnight, written as 0:00 on the 17th.
    EXPECT_EQ(TaskViewClock::nextBoundary({}, now, berlin()), at(17, 0));

    // The panel is closed overnight and opened the next morning; nothing changed in between.
    pane.hide();
    widget.hide();
    // Has to change between hide and show. With the views visible, this would test their timers
    // rather than what they do when shown again.
    now = at(17, 8);
    pane.show();
    widget.show();
    EXPECT_TRUE(pane.todayList()->row(rent.id)) << "today is the new day";
    // The rent is now due today, and the two open tasks of the 16th carry over: 1 + 2 = 3.
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::today), 3) << "yesterday's open tasks carry over";
    EXPECT_EQ(widget.countText(), QStringLiteral("3 left"));
    // The bank's reminder at 15:00 on the 16th lies in the past by now, so the clock waits for the
    // next midnight and nothing earlier.
    EXPECT_EQ(pane.clock().scheduled(), at(18, 0));
    QApplication::processEvents();
    save(pane, QStringLiteral("today-next-morning.png"));

    // The week board moves on too.
    pane.setMode(TaskPaneMode::week);
    // Column 0 is the inbox, so today's column is at index 1 whatever the date.
    EXPECT_EQ(pane.weekBoard()->columns()[1]->title(), QStringLiteral("Today"));
    EXPECT_EQ(pane.weekBoard()->clock().scheduled(), at(18, 0));
}

TEST_F(PaneFixture, ReturnAddsToTodayOrTheInboxAndKeepsTheField) {
    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    pane.show();
    // One pointer serves the whole case, across additions and a change of mode, which relies on
    // the pane keeping its field instead of building a new one.
    TaskTitleField* field = pane.inputField()->field();
    QTest::keyClicks(field, QStringLiteral("buy milk"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(store->tasks().size(), 1u);
    EXPECT_EQ(store->tasks()[0].day, at(16, 0));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::today), 1);

    pane.setMode(TaskPaneMode::week);
    // Setting the mode also writes it to the defaults, where a pane built later would read it.
    EXPECT_EQ(TaskPaneModes::stored(*defaults), TaskPaneMode::week);
    QTest::keyClicks(field, QStringLiteral("buy bread"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(store->tasks().size(), 2u);
    EXPECT_FALSE(store->tasks()[1].day) << "no default day while the board is shown";
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::inbox), 1);

    // Blank input adds nothing and, unlike an accepted title, is left in the field.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(store->tasks().size(), 2u);
    EXPECT_EQ(field->text(), QStringLiteral("   "));
}

TEST_F(PaneFixture, TheModeIsReadFromTheDefaultsAndAnythingElseIsToday) {
    for (auto [stored, expected] : {std::pair{"week", TaskPaneMode::week}, std::pair{"inbox", TaskPaneMode::inbox},
                                    std::pair{"someday", TaskPaneMode::today}}) {
        // Set before the pane is built, because the pane picks up its mode while it is
        // constructed. "someday" is no known mode and falls back to today.
        defaults->set(TaskPaneModes::defaultsKey, JSONValue(stored));
        TasksPane pane(*store, focus.get(), prefs, *defaults);
        EXPECT_EQ(pane.mode(), expected) << stored;
        EXPECT_EQ(pane.picker()->mode(), expected) << stored;
    }
    // A stored value of the wrong JSON type, here a number, takes the same fallback as an unknown
    // name.
    defaults->set(TaskPaneModes::defaultsKey, JSONValue(3));
    EXPECT_EQ(TaskPaneModes::stored(*defaults), TaskPaneMode::today);
}

// Fills the store with one task for nearly each look a row can have, then saves a picture of every
// mode with tasks and without. The few checks on the today list cover order, strike-through and
// dragging.
TEST_F(PaneFixture, EveryModeRendered) {
    TaskItem call = add("Call Mira about the weekend", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 9);
    });
    add("Pay rent", [](TaskItem& t) {
        t.day = at(16, 0);
        t.deadline = at(18, 23, 59);
        t.repeatRule = TaskRepeat::monthly;
    });
    // Holds markup on purpose, so the pictures show how a title with tags in it is drawn. It is
    // planned two days back and therefore also appears as carried over.
    add("Send the invoice to <b>Acme</b>", [](TaskItem& t) { t.day = at(14, 0); });
    add("Book dentist", [](TaskItem& t) {
        t.day = at(17, 0);
        t.remindAt = at(17, 17);
    });
    add("Renew passport");
    add("Water plants", [](TaskItem& t) {
        t.day = at(16, 0);
        t.repeatRule = TaskRepeat::weekly;
    });
    TaskItem done = today("Morning run");
    store->toggle(done);
    // Three toggles in all leave the task done. From the second on, the stored copy is passed,
    // because `done` was taken before the first toggle and still says open.
    store->toggle(*store->task(done.id));
    store->toggle(*store->task(done.id));

    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    pane.show();
    QApplication::processEvents();
    auto rows = pane.todayList()->rowsInOrder();
    // Today has five rows: the call, the rent, the invoice carried over from the 14th, the plants
    // and the finished run. The dentist is planned for the 17th and the passport has no day.
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows.back()->task().title, "Morning run") << "done rows come last";
    EXPECT_TRUE(rows.back()->isTitleStruckThrough());
    // A row without a drag callback cannot be dragged, so testing whether the callback is set is
    // enough here.
    EXPECT_FALSE(rows.back()->onDragBegin) << "done rows cannot be dragged";
    EXPECT_TRUE(rows.front()->onDragBegin);
    EXPECT_EQ(pane.todayList()->row(call.id)->titleText(), QStringLiteral("Call Mira about the weekend"));
    pane.todayList()->row(call.id)->setHovering(true);
    save(pane, QStringLiteral("today.png"));

    pane.setMode(TaskPaneMode::week);
    QApplication::processEvents();
    pane.finishAnimations();
    save(pane, QStringLiteral("week.png"));
    pane.setMode(TaskPaneMode::inbox);
    QApplication::processEvents();
    pane.finishAnimations();
    save(pane, QStringLiteral("inbox.png"));
    store->clearCompleted();
    // Loops over a copy, because each remove changes the store's own vector and would upset an
    // iteration over it.
    for (auto t : std::vector<TaskItem>(store->tasks())) store->remove(t);
    save(pane, QStringLiteral("inbox-empty.png"));
    pane.setMode(TaskPaneMode::week);
    pane.finishAnimations();
    save(pane, QStringLiteral("week-empty.png"));
    pane.setMode(TaskPaneMode::today);
    pane.finishAnimations();
    save(pane, QStringLiteral("today-empty.png"));
}

TEST_F(PaneFixture, PickerSegmentsKeepTheirWidthAsCountsChange) {
    TaskModePicker picker;
    picker.show();
    // Lists the segment widths in the order of the modes, so index 0 is today. Later calls are
    // compared with the widths measured before any count was set.
    auto widths = [&] {
        std::vector<int> out;
        for (TaskPaneMode m : allCases<TaskPaneMode>()) out.push_back(picker.segmentRect(m).width());
        return out;
    };
    const std::vector<int> empty = widths();
    const QSize size = picker.sizeHint();
    // Pairs of today and inbox counts from none to two digits. Each must leave every segment and
    // the size hint unchanged, so room for two digits has to be set aside from the start;
    // otherwise the field beside the picker would shift as tasks come and go.
    for (auto [today, inbox] : {std::pair{1, 0}, std::pair{0, 7}, std::pair{9, 3}, std::pair{42, 99}}) {
        picker.setCounts(today, inbox);
        EXPECT_EQ(widths(), empty) << today << "/" << inbox;
        EXPECT_EQ(picker.sizeHint(), size) << today << "/" << inbox;
        EXPECT_EQ(picker.count(TaskPaneMode::today), today);
        EXPECT_EQ(picker.count(TaskPaneMode::week), 0) << "the week shows no count";
    }
    // Only a count past two digits needs a wider segment, and only its own.
    picker.setCounts(120, 5);
    EXPECT_GT(widths()[0], empty[0]);
    EXPECT_EQ(widths()[1], empty[1]);
    EXPECT_EQ(widths()[2], empty[2]);

    // The pane's picker beside the field: the field's edge stays put as tasks come.
    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    pane.show();
    QApplication::processEvents();
    // Measured after the first layout and compared again once the inbox has gone from 0 to 12. The
    // extra task made by today() has a day, so it is not part of the 12.
    int fieldLeft = pane.inputField()->x();
    for (int i = 0; i < 12; ++i) add("inbox " + std::to_string(i));
    today("today");
    QApplication::processEvents();
    EXPECT_EQ(pane.picker()->count(TaskPaneMode::inbox), 12);
    EXPECT_EQ(pane.inputField()->x(), fieldLeft);
    save(pane, QStringLiteral("picker-counts.png"));
}

// Clicks a segment, stops the slide part of the way, and then changes the choice during a slide.
// The pane, the picker and the stored mode must agree at once, while the drawn capsule lags
// behind.
TEST_F(PaneFixture, ThePickersSelectionSlidesOnTheQuickSpring) {
    TasksPane pane(*store, focus.get(), prefs, *defaults);
    pane.resize(628, 190);
    pane.show();
    add("someday");
    TaskModePicker& picker = *pane.picker();
    // Both rectangles are taken once and reused to the end, which works because segment widths do
    // not depend on counts this small.
    const QRectF today = picker.segmentRect(TaskPaneMode::today);
    const QRectF inbox = picker.segmentRect(TaskPaneMode::inbox);
    EXPECT_EQ(picker.selectionRect(), today);
    EXPECT_FALSE(picker.isAnimating());

    QTest::mouseClick(&picker, Qt::LeftButton, {}, inbox.center().toPoint());
    EXPECT_EQ(pane.mode(), TaskPaneMode::inbox);
    EXPECT_EQ(TaskPaneModes::stored(*defaults), TaskPaneMode::inbox) << "written at once, not when it settles";
    ASSERT_TRUE(picker.isAnimating());
    QVariantAnimation& slide = picker.selectionAnimation();
    EXPECT_EQ(slide.duration(), Theme::quickSpring.durationMilliseconds());
    slide.pause();
    // Set to a fixed time on a paused animation, so the capsule is somewhere strictly between the
    // two segments no matter how fast the machine is.
    slide.setCurrentTime(40);
    QRectF mid = picker.selectionRect();
    EXPECT_GT(mid.left(), today.left());
    EXPECT_LT(mid.left(), inbox.left());
    save(pane, QStringLiteral("picker-sliding.png"));
    slide.setCurrentTime(slide.duration());
    EXPECT_FALSE(picker.isAnimating());
    EXPECT_EQ(picker.selectionRect(), inbox);

    // A new choice mid-way starts from where the capsule is drawn.
    picker.setMode(TaskPaneMode::today);
    // The slide back to today is held at 40 ms and the drawn rectangle noted. Choosing the week
    // then must start the new slide from that same rectangle, not from either segment's resting
    // place.
    picker.selectionAnimation().pause();
    picker.selectionAnimation().setCurrentTime(40);
    QRectF back = picker.selectionRect();
    picker.setMode(TaskPaneMode::week);
    EXPECT_EQ(picker.selectionRect(), back) << "no jump";
    // Runs the last slide to its end, so the capsule can be compared with the exact segment and
    // the picture shows it at rest.
    pane.finishAnimations();
    EXPECT_EQ(picker.selectionRect(), QRectF(picker.segmentRect(TaskPaneMode::week)));
    save(pane, QStringLiteral("picker-week.png"));

    // A pane built hidden, or drawn without motion, shows the choice at once.
    Theme::setMotionEnabled(false);
    picker.setMode(TaskPaneMode::inbox);
    EXPECT_FALSE(picker.isAnimating());
    EXPECT_EQ(picker.selectionRect(), inbox);
    Theme::setMotionEnabled(true);
}

using RowFixture = TaskViewsFixture;

// Gives the list 2000 items straight through setItems, without adding them to the store, and
// checks that row widgets exist just for the part in view at both ends of the scroll range.
TEST_F(RowFixture, ALongListBuildsOnlyTheRowsInViewAndScrollsToItsLastOne) {
    std::vector<TaskItem> items;
    for (int i = 0; i < 2000; ++i) {
        // The last 500 items, from 1500 on, are done, so the end of the list also shows that done
        // rows are built with a struck-through title.
        TaskItem t(makeUUIDString(), "Task " + std::to_string(i), i >= 1500, at(15, 9));
        t.day = at(16, 0);
        items.push_back(t);
    }
    TaskListView list(TaskRowContext::today, *store, focus.get(), prefs);
    list.resize(420, 190);
    list.show();
    list.setItems(items, {}, now, berlin());
    QApplication::processEvents();
    EXPECT_EQ(list.itemCount(), 2000u);
    auto built = list.rowsInOrder();
    ASSERT_FALSE(built.empty());
    // Rows are at least 26 pixels high, so about seven or eight fit into 190 pixels. The bound of
    // 60 leaves plenty of room for neighbours built ahead, yet is far below 2000.
    EXPECT_LT(built.size(), 60u) << "rows for the screen and its neighbours only";
    EXPECT_EQ(built.front()->task().title, "Task 0");

    // Scrolled to the end: the last (done) rows are built, the first ones gone, nothing below the last.
    QScrollBar* bar = list.scrollArea()->verticalScrollBar();
    // Rows are built as the view moves, so events have to run after this before the rows are read
    // again.
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    built = list.rowsInOrder();
    ASSERT_FALSE(built.empty());
    EXPECT_LT(built.size(), 60u);
    EXPECT_EQ(built.back()->task().title, "Task 1999");
    EXPECT_TRUE(built.back()->isTitleStruckThrough());
    // A row that was dropped on scrolling away is reported as null, though its item is still in
    // the list.
    EXPECT_FALSE(list.row(items.front().id));
    // The last row's lower edge in the viewport's coordinates. Equal to the viewport's height
    // means it ends exactly at the bottom: less would be a gap below it, more would cut it off.
    int bottom = built.back()->mapTo(list.scrollArea()->viewport(), QPoint(0, built.back()->height())).y();
    EXPECT_EQ(bottom, list.scrollArea()->viewport()->height());
    save(list, QStringLiteral("today-long-list-end.png"));

    // A change keeps the place and updates the rows in view.
    items[1999].title = "Renamed elsewhere";
    list.setItems(items, {}, now, berlin());
    EXPECT_EQ(list.rowsInOrder().back()->titleText(), QStringLiteral("Renamed elsewhere"));
}

// Compares an open and a done row of the today list. Both offer delete on hover, while focus and
// plan belong to open tasks; then one click on each row checks that its tool acts on the right
// task.
TEST_F(RowFixture, HoverShowsTheToolsAnOpenTaskCanUse) {
    TaskItem open = today("open");
    TaskItem closed = today("closed");
    store->toggle(closed);
    Calendar c = berlin();
    // Built from the store's current copies, as `closed` was returned before the toggle and would
    // give an open row.
    TaskRow openRow(*store->task(open.id), TaskRowContext::today, *store, focus.get(), prefs, now, c);
    TaskRow doneRow(*store->task(closed.id), TaskRowContext::today, *store, focus.get(), prefs, now, c);
    for (TaskRow* row : {&openRow, &doneRow}) {
        row->resize(420, 26);
        row->show();
        EXPECT_TRUE(row->deleteButton()->isHidden());
        row->setHovering(true);
        EXPECT_FALSE(row->deleteButton()->isHidden());
    }
    EXPECT_FALSE(openRow.focusButton()->isHidden());
    EXPECT_FALSE(openRow.planButton()->isHidden());
    EXPECT_TRUE(doneRow.focusButton()->isHidden());
    EXPECT_TRUE(doneRow.planButton()->isHidden());
    save(openRow, QStringLiteral("row-hovered.png"));
    save(doneRow, QStringLiteral("row-done-hovered.png"));

    openRow.focusButton()->click();
    EXPECT_TRUE(focus->isActive());
    EXPECT_EQ(focus->engine().label, std::optional<std::string>("open"));
    // The target is in seconds: 25 minutes are 1500.
    EXPECT_EQ(focus->engine().target, 25 * 60);

    doneRow.deleteButton()->click();
    EXPECT_FALSE(store->task(closed.id));
}

TEST_F(RowFixture, RenamingInPlaceCommitsOnReturnAndEscapeLeavesTheTitle) {
    TaskItem task = today("draft the letter");
    TaskListView list(TaskRowContext::today, *store, focus.get(), prefs);
    // Stands in for the pane: filters the store's tasks to today's and hands them to the list.
    // Passing the list as context object ends the connection together with the list that the
    // lambda refers to. The first call is made by hand because the tasks were added before the
    // connection existed.
    auto refresh = [&] { list.setItems(TaskPlanner::today(store->tasks(), now, berlin()), {}, now, berlin()); };
    QObject::connect(store.get(), &TaskStore::tasksChanged, &list, refresh);
    refresh();
    list.resize(420, 120);
    list.show();
    TaskRow* row = list.row(task.id);
    ASSERT_TRUE(row);
    row->startRenaming();
    EXPECT_TRUE(row->isEditing());
    save(list, QStringLiteral("row-editing.png"));
    row->editor()->setText(QStringLiteral("draft the cover letter"));
    QTest::keyClick(row->editor(), Qt::Key_Escape);
    EXPECT_FALSE(row->isEditing());
    // Read from the store rather than the row, so it shows that Escape wrote nothing, not merely
    // that the editor closed.
    EXPECT_EQ(store->task(task.id)->title, "draft the letter");

    row->startRenaming();
    row->editor()->setText(QStringLiteral("send the letter"));
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(store->task(task.id)->title, "send the letter");
    // The commit changes the store, which refreshes the list while the row is still handling the
    // key. Keeping the same row object is what makes `row` valid for the rest of the case.
    EXPECT_EQ(list.row(task.id), row) << "the row is kept across the change";
    EXPECT_EQ(row->titleText(), QStringLiteral("send the letter"));

    row->startRenaming();
    row->editor()->setText(QStringLiteral("   "));
    QTest::keyClick(row->editor(), Qt::Key_Return);
    EXPECT_EQ(store->task(task.id)->title, "send the letter") << "an empty title changes nothing";
}

TEST_F(RowFixture, TheContextMenuHoldsTheRowsActionsAndThePlanMenu) {
    TaskItem task = today("pack");
    TaskRow row(*store->task(task.id), TaskRowContext::today, *store, focus.get(), prefs, now, berlin());
    QMenu menu;
    row.fillContextMenu(menu);
    QStringList top;
    // Separators are written as "-" so that the grouping is compared too, and submenus appear by
    // their own label. This is why paths() is not used here: it drops the first and opens up the
    // second.
    for (QAction* a : menu.actions()) top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(top, (QStringList{"Mark as Done", "Rename", "Focus on This", "-", "Plan For", "Remind Me", "Snooze",
                                "Deadline", "Repeat", "-", "Delete"}));
    find(menu, QStringLiteral("Mark as Done"))->trigger();
    EXPECT_TRUE(store->task(task.id)->isDone);
}

// Drags rows by sending the mouse events itself. The second drag has the store change between its
// start and its drop, so it passes only if the row remembers the task and not its position.
TEST_F(RowFixture, ADragMovesTheTaskItStartedWithEvenWhenTheListChangesMidway) {
    TaskItem a = add("alpha"), b = add("bravo"), c = add("charlie");
    TaskListView list(TaskRowContext::inbox, *store, focus.get(), prefs);
    auto refresh = [&] { list.setItems(TaskPlanner::inbox(store->tasks(), berlin()), {}, now, berlin()); };
    QObject::connect(store.get(), &TaskStore::tasksChanged, &list, refresh);
    refresh();
    list.resize(420, 200);
    list.show();
    QApplication::processEvents();
    // Presses on the row's middle, moves far enough to start a drag, runs `midway`, moves over the
    // target and releases. All events go to the dragged row, as they do while a button is held
    // down, so positions over the target are mapped back into that row's coordinates.
    auto dragTo = [&](TaskRow* row, TaskRow* target, const std::function<void()>& midway) {
        QPoint from = row->rect().center();
        QTest::mousePress(row, Qt::LeftButton, {}, from);
        // Four times the platform's drag threshold, so that this one move is sure to count as the
        // start of a drag and not as a shaky click.
        QPoint step = from + QPoint(0, -4 * QApplication::startDragDistance());
        // Built by hand so that the event carries the left button as held; a move without it would
        // not count as part of a drag.
        QMouseEvent move(QEvent::MouseMove, step, row->mapToGlobal(step), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &move);
        if (midway) midway();
        QApplication::processEvents();
        // Worked out after `midway` and the events it caused, because the target may have moved.
        // The point lies two pixels below the target's top edge, so the drop goes in front of the
        // target.
        QPoint over = row->mapFromGlobal(target->mapToGlobal(QPoint(5, 2)));
        QMouseEvent onto(QEvent::MouseMove, over, row->mapToGlobal(over), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(row, &onto);
        QTest::mouseRelease(row, Qt::LeftButton, {}, over);
    };
    dragTo(list.row(c.id), list.row(a.id), {});
    EXPECT_EQ(titles(store->tasks()), (std::vector<std::string>{"charlie", "alpha", "bravo"}));

    // Another process puts a task first while "bravo" is dragged to the top.
    dragTo(list.row(b.id), list.row(c.id), [&] {
        // Before this the order is charlie, alpha, bravo. With delta first, bravo goes from index
        // 2 to 3, and index 2 now holds alpha. A drag that had kept the index would move alpha;
        // the expected order has bravo in front of charlie.
        store->mutate(false, [&](std::vector<TaskItem>& tasks) {
            tasks.insert(tasks.begin(), TaskItem(makeUUIDString(), "delta", false, at(15, 9)));
        });
    });
    EXPECT_EQ(titles(store->tasks()), (std::vector<std::string>{"delta", "bravo", "charlie", "alpha"}));
}

// Refreshes one list at several moments and checks that the row objects stay while their chips
// change, then ticks a task and checks where the rows stand.
TEST_F(RowFixture, KeptRowsStillFollowTheClockAndTakeTheirNewPlaces) {
    TaskItem call = add("call", [](TaskItem& t) { t.remindAt = at(16, 10, 30); });
    TaskItem rent = add("rent", [](TaskItem& t) {
        t.day = at(16, 0);
        t.deadline = at(17, 23, 59);
    });
    TaskItem walk = today("walk");
    TaskListView list(TaskRowContext::today, *store, focus.get(), prefs);
    auto refresh = [&] { list.setItems(TaskPlanner::today(store->tasks(), now, berlin()), {}, now, berlin()); };
    QObject::connect(store.get(), &TaskStore::tasksChanged, &list, refresh);
    list.resize(420, 200);
    list.show();
    refresh();
    QApplication::processEvents();
    TaskRow* callRow = list.row(call.id);
    TaskRow* rentRow = list.row(rent.id);
    auto first = [](TaskRow* row) { return row->chips()->chips().at(0); };

    // The same tasks published again at later moments: each row is kept and
    // its chips change exactly when a reminder passes or the day turns.
    struct Moment {
        Date at;
        QString callText;
        bool callOverdue;
        QString rentText;
    };
    // At exactly 10:30 the reminder does not count as overdue yet; a minute later it does. One
    // minute past midnight the call's text gains "Yesterday" and the rent's deadline turns from
    // "Tomorrow" to "Today".
    for (const Moment& m : std::vector<Moment>{{at(16, 10, 0), "10:30 AM", false, "Tomorrow"},
                                               {at(16, 10, 30), "10:30 AM", false, "Tomorrow"},
                                               {at(16, 10, 31), "10:30 AM", true, "Tomorrow"},
                                               {at(17, 0, 1), "Yesterday 10:30 AM", true, "Today"}}) {
        now = m.at;
        refresh();
        // An ASSERT, because the old pointer is read right after; if the row had been replaced,
        // that pointer could not be used.
        ASSERT_EQ(list.row(call.id), callRow);
        ASSERT_EQ(list.row(rent.id), rentRow);
        EXPECT_EQ(first(callRow).text, std::optional<QString>(m.callText)) << m.callText.toStdString();
        EXPECT_EQ(first(callRow).filled, m.callOverdue) << m.callText.toStdString();
        // Read from the end of the strip: on the 17th the rent is also carried over from the 16th,
        // and the chip for that may come before the deadline.
        EXPECT_EQ(rentRow->chips()->chips().back().text, std::optional<QString>(m.rentText));
    }

    // A tick moves the task to the done rows: every row stands where the
    // order puts it, one under the other, none over another.
    now = at(16, 11);
    refresh();
    store->toggle(*store->task(walk.id));
    QApplication::processEvents();
    auto rows = list.rowsInOrder();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back()->task().title, "walk");
    EXPECT_TRUE(rows.back()->checkBox()->isDone());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_GE(rows[i]->height(), 26);
        EXPECT_EQ(rows[i]->width(), list.width());
        if (i > 0) {
            // QRect::bottom() is the last pixel row inside the rectangle, y + height - 1, so rows
            // that touch without a gap pass and an overlap of a single pixel fails.
            EXPECT_GT(rows[i]->y(), rows[i - 1]->geometry().bottom()) << i;
        }
    }
}

// First samples the replacement as a plain function of time, where no widget or timer is involved,
// and then steps a real check box in a list through the same change. The function gives the layers
// to draw, one or two of them, each with a symbol, a scale and an opacity.
TEST_F(RowFixture, TheCheckBoxReplacesItsSymbolAndRestsOnTheNewOne) {
    // The leaving circle shrinks and fades and is gone early; the check mark
    // arrives a moment later, grows from half its size with a small bounce,
    // and ends alone at full size and opacity.
    double lastLeaving = 2, lastArriving = 0, peak = 0;
    bool sawBoth = false;
    // The loop below goes in steps of 10 ms and need not land exactly on this value, so the final
    // state is checked on its own after it.
    int end = TaskCheckBox::replacementMilliseconds();
    for (int ms = 0; ms <= end; ms += 10) {
        auto layers = TaskCheckBox::replacement(true, ms / 1000.0);
        ASSERT_FALSE(layers.empty()) << ms;
        ASSERT_LE(layers.size(), 2u) << ms;
        sawBoth = sawBoth || layers.size() == 2;
        for (const auto& layer : layers) {
            EXPECT_GE(layer.opacity, 0) << ms;
            EXPECT_LE(layer.opacity, 1) << ms;
            if (!layer.done) {
                // The sum of scale and opacity starts at 1 + 1 = 2, the initial value of
                // lastLeaving, and may not rise from one sample to the next. The tiny allowance
                // lets an unchanged sum pass.
                EXPECT_LT(layer.scale + layer.opacity, lastLeaving + 1e-9) << "the circle only shrinks and fades";
                lastLeaving = layer.scale + layer.opacity;
                EXPECT_LT(ms, 150) << "the circle is gone early";
            } else {
                EXPECT_GE(layer.scale, 0.5) << ms;
                // Growth without a step back is required for the first 150 ms only. After that the
                // spring may go past full size and return, and the limit of 1.05 on the peak
                // bounds how far.
                if (ms < 150) {
                    EXPECT_GE(layer.scale, lastArriving) << "the mark grows at first";
                }
                lastArriving = layer.scale;
                peak = std::max(peak, layer.scale);
            }
        }
    }
    EXPECT_TRUE(sawBoth) << "the two symbols cross";
    EXPECT_GT(peak, 0.99);
    EXPECT_LT(peak, 1.05) << "a spring that settles, not a wobble";
    using Layer = TaskCheckBox::Layer;
    EXPECT_EQ(TaskCheckBox::replacement(true, 0), (std::vector<Layer>{{false, 1, 1}}))
        << "it starts from the old symbol";
    EXPECT_EQ(TaskCheckBox::replacement(true, end / 1000.0), (std::vector<Layer>{{true, 1, 1}}));
    // The first argument is the state being changed to, and the layer that arrives comes last in
    // the list.
    EXPECT_EQ(TaskCheckBox::replacement(false, 0.3).back().done, false) << "unticking arrives at the circle";

    // A tick on a row the user sees animates; the box is stepped through it.
    TaskItem task = today("water the plants");
    TaskListView list(TaskRowContext::today, *store, focus.get(), prefs);
    auto refresh = [&] { list.setItems(TaskPlanner::today(store->tasks(), now, berlin()), {}, now, berlin()); };
    QObject::connect(store.get(), &TaskStore::tasksChanged, &list, refresh);
    refresh();
    list.resize(320, 40);
    list.show();
    QApplication::processEvents();
    TaskRow* row = list.row(task.id);
    TaskCheckBox* box = row->checkBox();
    EXPECT_FALSE(box->isAnimating()) << "a row built for a task starts at rest";
    // The click goes the whole way round: the box toggles the task in the store, the store's
    // signal refreshes the list, and the kept row passes the new state to its box, which then
    // animates.
    QTest::mouseClick(box, Qt::LeftButton);
    ASSERT_TRUE(store->task(task.id)->isDone);
    // If the list had built a new row, `row` and `box` would no longer be the widgets on screen,
    // so the case stops here instead of going on with them.
    ASSERT_EQ(list.row(task.id), row);
    EXPECT_TRUE(box->isDone());
    ASSERT_TRUE(box->isAnimating());
    // Puts the change back to its first frame, however much time has passed since the click, so
    // what follows does not depend on speed.
    box->setTransitionTime(0);
    EXPECT_EQ(box->layers(), (std::vector<Layer>{{false, 1, 1}}));

    // Frames of the change side by side, then the row mid-change and at rest.
    const std::vector<int> frames{0, 30, 60, 90, 120, 180, end};
    // Seven frames, each one pixel wider than the box to leave a gap. The image has four times as
    // many pixels each way, and its device pixel ratio of 4 keeps the painter's coordinates in the
    // box's own units.
    QImage strip(QSize((box->width() + 1) * static_cast<int>(frames.size()), box->height()) * 4,
                 QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(4);
    strip.fill(Qt::black);
    QPainter p(&strip);
    // Leaves out the last frame, because at the end time the box is no longer animating. That
    // frame is drawn after the checks at rest.
    for (size_t i = 0; i < frames.size() - 1; ++i) {
        box->setTransitionTime(frames[i]);
        EXPECT_TRUE(box->isAnimating()) << frames[i];
        box->render(&p, QPoint(static_cast<int>(i) * (box->width() + 1), 0), QRegion(), QWidget::DrawChildren);
    }
    box->setTransitionTime(70);
    EXPECT_EQ(box->layers().size(), 2u) << "both symbols mid-change";
    save(*row, QStringLiteral("row-ticking.png"));
    box->setTransitionTime(end);
    EXPECT_FALSE(box->isAnimating());
    EXPECT_EQ(box->layers(), (std::vector<Layer>{{true, 1, 1}}));
    box->render(&p, QPoint(static_cast<int>(frames.size() - 1) * (box->width() + 1), 0), QRegion(),
                QWidget::DrawChildren);
    // The painter is closed before the image is saved, so that all drawing is in it.
    p.end();
    ASSERT_TRUE(strip.save(outputPath(QStringLiteral("check-box-frames.png"))));
    save(*row, QStringLiteral("row-ticked.png"));

    // Unticking animates back; with motion off (pictures) the end shows at once.
    store->toggle(*store->task(task.id));
    EXPECT_FALSE(box->isDone());
    EXPECT_TRUE(box->isAnimating());
    box->finishAnimation();
    EXPECT_EQ(box->layers(), (std::vector<Layer>{{false, 1, 1}}));
    // Off just for the toggle. The checks come after motion is back on, so they show that no
    // animation was started, not that one is being held back.
    Theme::setMotionEnabled(false);
    store->toggle(*store->task(task.id));
    Theme::setMotionEnabled(true);
    EXPECT_TRUE(box->isDone());
    EXPECT_FALSE(box->isAnimating());
    TaskCheckBox hidden(14);
    hidden.setDone(true);
    EXPECT_FALSE(hidden.isAnimating()) << "a box nobody sees does not animate";
}

using PlanFixture = TaskViewsFixture;

// Compares the full set of entries for a plain task, triggers a few and reads the store, then
// fills a second menu to see how the entries changed with the task.
TEST_F(PlanFixture, TheMenusEntriesFollowTheTask) {
    TaskItem task = today("plan me");
    TaskPlanMenu button(*store);
    button.setTask(*store->task(task.id));
    EXPECT_EQ(button.symbol(), "calendar");
    QMenu menu;
    button.fill(menu);
    // Today is Wednesday the 16th, so after Today and Tomorrow the next five days go by name,
    // Friday to Tuesday, which makes seven days in all. The list has neither removal entries nor a
    // changed symbol, since this task has no reminder or deadline.
    EXPECT_EQ(paths(menu), (QStringList{"Plan For/Today",
                                        "Plan For/Tomorrow",
                                        "Plan For/Friday",
                                        "Plan For/Saturday",
                                        "Plan For/Sunday",
                                        "Plan For/Monday",
                                        "Plan For/Tuesday",
                                        "Plan For/Next Week",
                                        "Plan For/Inbox (No Day)",
                                        "Remind Me/In 15 Minutes",
                                        "Remind Me/In 1 Hour",
                                        "Remind Me/This Evening (6 PM)",
                                        "Remind Me/Tomorrow Morning (9 AM)",
                                        "Snooze/1 Hour",
                                        "Snooze/Until This Evening",
                                        "Snooze/Until Tomorrow",
                                        "Snooze/Until the Weekend",
                                        "Snooze/Until Next Week",
                                        "Deadline/Today",
                                        "Deadline/Tomorrow",
                                        "Deadline/End of the Week",
                                        "Deadline/Next Week",
                                        "Repeat/Never",
                                        "Repeat/Every day",
                                        "Repeat/Every weekday",
                                        "Repeat/Every week",
                                        "Repeat/Every month",
                                        "Repeat/Every year"}));
    EXPECT_TRUE(find(menu, QStringLiteral("Repeat/Never"))->isChecked());
    find(menu, QStringLiteral("Repeat/Every week"))->trigger();
    EXPECT_EQ(store->task(task.id)->repeatRule, TaskRepeat::weekly);
    find(menu, QStringLiteral("Remind Me/This Evening (6 PM)"))->trigger();
    find(menu, QStringLiteral("Deadline/End of the Week"))->trigger();
    // "This Evening" is 18:00 on the 16th, and the end of the week is Friday the 18th, also at
    // 18:00. Both entries come from the menu filled before the repeat rule was changed, and they
    // still reach the same task.
    EXPECT_EQ(store->task(task.id)->remindAt, at(16, 18));
    EXPECT_EQ(store->task(task.id)->deadline, at(18, 18));

    // The task is handed over again so that the button knows the new reminder and deadline. With
    // them its symbol gains a clock and the menu gains an entry to remove each.
    button.setTask(*store->task(task.id));
    EXPECT_EQ(button.symbol(), "calendar.badge.clock");
    QMenu again;
    button.fill(again);
    EXPECT_TRUE(find(again, QStringLiteral("Remind Me/Remove Reminder")));
    EXPECT_TRUE(find(again, QStringLiteral("Deadline/Remove Deadline")));
    QAction* weekly = find(again, QStringLiteral("Repeat/Every week"));
    EXPECT_TRUE(weekly->isChecked());
    EXPECT_TRUE(weekly->actionGroup()->isExclusive());
    find(again, QStringLiteral("Plan For/Inbox (No Day)"))->trigger();
    // Sending a task back to the inbox clears its reminder along with its day.
    EXPECT_FALSE(store->task(task.id)->day);
    EXPECT_FALSE(store->task(task.id)->remindAt);

    store->toggle(*store->task(task.id));
    QMenu done;
    TaskPlanMenuItems::addTo(done, *store->task(task.id), *store);
    EXPECT_FALSE(find(done, QStringLiteral("Snooze"))) << "a done task has no snooze";
    QApplication::processEvents();
    button.resize(20, 20);
    save(button, QStringLiteral("plan-button.png"));
}

// Builds one menu and triggers its entries at later and later times. The entries must work out
// their dates when triggered: any date fixed while the menu was filled at 10:00 would fail here.
TEST_F(PlanFixture, DatesAreTakenWhenChosenAndNeverInThePast) {
    TaskItem task = today("stretch");
    QMenu menu;
    TaskPlanMenuItems::addTo(menu, task, *store);
    now = at(16, 19);  // the menu was built at 10:00; chosen at 19:00
    find(menu, QStringLiteral("Remind Me/This Evening (6 PM)"))->trigger();
    // At 19:00 this evening's 18:00 has passed, so the reminder goes to 18:00 on the 17th, and the
    // planned day moves along with it.
    EXPECT_EQ(store->task(task.id)->remindAt, at(17, 18));
    EXPECT_EQ(store->task(task.id)->day, at(17, 0));

    now = at(16, 23, 50);
    find(menu, QStringLiteral("Remind Me/In 15 Minutes"))->trigger();
    // 23:50 plus 15 minutes is 0:05 on the next day.
    EXPECT_EQ(store->task(task.id)->remindAt, at(17, 0, 5));

    // Saturday 19 December at 11:00: the weekend's next morning still ahead is Sunday's.
    now = at(19, 11);
    find(menu, QStringLiteral("Snooze/Until the Weekend"))->trigger();
    // Saturday's 10:00 is an hour ago at 11:00, so the snooze ends at 10:00 on Sunday the 20th.
    EXPECT_EQ(store->task(task.id)->remindAt, at(20, 10));
    EXPECT_EQ(store->task(task.id)->day, at(20, 0));

    // An entry for a task deleted meanwhile changes nothing.
    store->remove(*store->task(task.id));
    // A copy, so that it keeps the state from before the trigger for the comparison.
    auto before = store->tasks();
    find(menu, QStringLiteral("Deadline/Today"))->trigger();
    EXPECT_EQ(store->tasks(), before);
}

TEST_F(PlanFixture, TheOpenPlanMenuRendered) {
    TaskItem task = add("plan me", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 18);
    });
    QMenu menu;
    TaskPlanMenuItems::addTo(menu, task, *store);
    // popup() returns at once, unlike exec(), which would wait for a choice. The events and the
    // short wait that follow give the menu time to be laid out and painted before it is grabbed.
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    QTest::qWait(50);
    ASSERT_TRUE(menu.grab().toImage().save(outputPath(QStringLiteral("plan-menu.png"))));
    QMenu* snooze = find(menu, QStringLiteral("Snooze"))->menu();
    snooze->popup(QPoint(0, 0));
    QApplication::processEvents();
    ASSERT_TRUE(snooze->grab().toImage().save(outputPath(QStringLiteral("plan-menu-snooze.png"))));
    snooze->hide();
    menu.hide();
}

using BoardFixture = TaskViewsFixture;

// Checks the headings, which task goes to which column, and the words an empty column shows.
// Columns are used by index: 0 is the inbox, 1 is today, and column n from there on is the day 15
// + n, so column 4 is Saturday the 19th.
TEST_F(BoardFixture, EightColumnsTheirTasksAndTheirPlaceholders) {
    TaskItem overdue = add("overdue", [](TaskItem& t) { t.day = at(14, 0); });
    TaskItem friday = add("friday", [](TaskItem& t) { t.day = at(18, 0); });
    TaskItem inbox = add("someday");
    TaskWeekBoard board(*store, focus.get(), prefs);
    board.resize(628, 150);
    board.show();
    const auto& columns = board.columns();
    QStringList titlesShown;
    for (auto* column : columns) titlesShown << column->title();
    EXPECT_EQ(titlesShown,
              (QStringList{"Inbox", "Today", "Tomorrow", "Fri 18", "Sat 19", "Sun 20", "Mon 21", "Tue 22"}));
    EXPECT_EQ(columns[0]->cards().front()->task().id, inbox.id);
    EXPECT_EQ(columns[1]->cards().front()->task().id, overdue.id) << "overdue tasks are today's";
    EXPECT_EQ(columns[3]->cards().front()->task().id, friday.id);
    EXPECT_TRUE(columns[1]->isToday());
    EXPECT_EQ(columns[1]->headingColor(), PanelStyle::accent(prefs));
    EXPECT_EQ(columns[0]->headingColor(), QColor(Qt::white));
    EXPECT_EQ(columns[2]->placeholderText(), QStringLiteral("Free"));
    EXPECT_TRUE(columns[2]->showsPlaceholder());
    store->remove(inbox);
    EXPECT_EQ(columns[0]->placeholderText(), QStringLiteral("Empty"));
    // Stands for a drag hovering over the column, without sending drag events. The placeholder
    // then invites a drop instead of saying that the day is free.
    columns[4]->setTargeted(true);
    EXPECT_EQ(columns[4]->placeholderText(), QStringLiteral("Drop here"));
    save(board, QStringLiteral("week-drag-over-saturday.png"));

    store->toggle(*store->task(friday.id));
    // A done task leaves the open count but keeps its card, which shows no chips any more.
    EXPECT_EQ(columns[3]->openCount(), 0);
    EXPECT_TRUE(columns[3]->cards().front()->chips()->chips().empty());
}

// Fills today with four cards of different content, one title too long for two lines, one short,
// two with chips, in a board too low for them. The cards must keep their full height and let the
// column scroll.
TEST_F(BoardFixture, CardsGrowWithTheirTitlesUpToTwoLinesAndNeverOverlap) {
    add("Review the quarterly roadmap with the whole product team before the planning meeting",
        [](TaskItem& t) { t.day = at(16, 0); });
    add("Reply to Mira about the launch date", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 11, 45);
    });
    add("Tea", [](TaskItem& t) { t.day = at(16, 0); });
    add("Book flights", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 15);
        t.deadline = at(18, 17, 30);
        t.repeatRule = TaskRepeat::weekly;
    });
    add("Water the plants on the balcony", [](TaskItem& t) { t.day = at(17, 0); });
    TaskWeekBoard board(*store, focus.get(), prefs);
    // Too short for today's cards: the column scrolls, the cards stay whole.
    board.resize(628, 170);
    board.show();
    QApplication::processEvents();
    auto cards = board.columns()[1]->cards();
    ASSERT_EQ(cards.size(), 4u);
    // Lets the checks find a card by its title, independent of the order in which the column sorts
    // them.
    std::map<std::string, TaskCard*> byTitle;
    for (auto* card : cards) byTitle[card->task().title] = card;

    TaskCard* review =
        byTitle.at("Review the quarterly roadmap with the whole product team before the planning meeting");
    QStringList longest = review->titleLines();
    ASSERT_EQ(longest.size(), 2) << longest.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(longest[1].endsWith(QChar(0x2026))) << "the second line elided";
    EXPECT_EQ(byTitle.at("Tea")->titleLines(), QStringList{"Tea"});
    EXPECT_LT(byTitle.at("Tea")->height(), review->height()) << "a card is as tall as its title";
    for (size_t i = 0; i < cards.size(); ++i) {
        TaskCard* card = cards[i];
        // A layout short of room could press a card below the height its text needs at this width;
        // comparing with heightForWidth shows that it did not.
        EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->task().title << " is squeezed";
        // A card without chips may hide its strip, and the geometry of a hidden part means
        // nothing, so only visible parts have to lie inside the card.
        for (QWidget* part : {static_cast<QWidget*>(card->chips()), static_cast<QWidget*>(card->checkBox())})
            if (part->isVisible()) {
                EXPECT_TRUE(card->rect().contains(part->geometry())) << card->task().title << " spills out";
            }
        if (i + 1 < cards.size()) {
            // Strictly less, because bottom() is still a pixel row of the upper card and must not
            // be the first row of the next.
            EXPECT_LT(card->geometry().bottom(), cards[i + 1]->geometry().top()) << card->task().title << " overlaps";
        }
    }
    save(board, QStringLiteral("week-cards.png"));
}

TEST_F(BoardFixture, AFullColumnScrollsToItsLastCardAndNoFurther) {
    for (int i = 0; i < 14; ++i) today("Task number " + std::to_string(i + 1));
    TaskWeekBoard board(*store, focus.get(), prefs);
    board.resize(628, 240);
    board.show();
    QApplication::processEvents();
    TaskDayColumn* column = board.columns()[1];
    auto* scroll = column->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The rest of the case means nothing unless the column really scrolls, so 14 cards in a board
    // 240 pixels high must give a scroll range.
    ASSERT_GT(bar->maximum(), 0) << "the column is too short for its cards";
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    TaskCard* last = column->cards().back();
    // The last card's lower edge as seen in the viewport at the end of the range. It may not lie
    // below the viewport, and may end at most 12 pixels above its bottom, which leaves room for a
    // margin.
    int lastBottom = last->mapTo(scroll->viewport(), QPoint(0, last->height())).y();
    EXPECT_LE(lastBottom, scroll->viewport()->height()) << "the last card is cut off";
    EXPECT_GE(lastBottom, scroll->viewport()->height() - 12) << "empty space below the last card";
    save(board, QStringLiteral("week-full-column-end.png"));
}

TEST_F(BoardFixture, ALongInboxColumnBuildsItsCardsAsItScrolls) {
    for (int i = 0; i < 100; ++i) add("Someday " + std::to_string(i));
    TaskWeekBoard board(*store, focus.get(), prefs);
    board.resize(628, 240);
    board.show();
    QApplication::processEvents();
    TaskDayColumn* inbox = board.columns()[0];
    EXPECT_EQ(inbox->itemCount(), 100u);
    // The count comes from the tasks and not from the cards built so far, of which there is just
    // the first batch at this point.
    EXPECT_EQ(inbox->openCount(), 100) << "the heading counts them all";
    EXPECT_EQ(inbox->cards().size(), TaskDayColumn::cardBatch);
    QScrollBar* bar = inbox->scrollArea()->verticalScrollBar();
    // Reaching the end of the range makes the column build more cards, which in turn lengthens the
    // range, so the bar has to be moved to the new maximum each time. Ten rounds are the limit, so
    // a column that stops growing fails the check below instead of looping forever.
    for (int step = 0; step < 10 && inbox->cards().size() < 100; ++step) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    ASSERT_EQ(inbox->cards().size(), 100u);
    EXPECT_EQ(inbox->cards().back()->task().title, "Someday 99");
}

// Drops mime data on columns directly. An accepted drop changes the day and calls the column's
// tap; a refused one returns false and leaves both the task and the tap count alone.
TEST_F(BoardFixture, ADropPlansTheTaskItNamesAndNothingElseIsTaken) {
    TaskItem task = add("drag me", [](TaskItem& t) {
        t.day = at(17, 0);
        t.remindAt = at(17, 15, 30);
    });
    TaskWeekBoard board(*store, focus.get(), prefs);
    board.resize(628, 150);
    board.show();
    int taps = 0;
    for (auto* column : board.columns()) column->tap = [&] { ++taps; };
    auto* saturday = board.columns()[4];
    auto* inbox = board.columns()[0];

    std::unique_ptr<QMimeData> card(TaskDragItem::makeMimeData(task));
    EXPECT_EQ(card->formats(), QStringList{QString::fromLatin1(TaskDragItem::mimeType)}) << "no text, no links";
    EXPECT_TRUE(saturday->dropTasks(*card));
    EXPECT_EQ(store->task(task.id)->day, at(19, 0));
    // The reminder moves with the day, from 15:30 on the 17th to 15:30 on the 19th.
    EXPECT_EQ(store->task(task.id)->remindAt, at(19, 15, 30)) << "the reminder keeps its time of day";
    EXPECT_EQ(board.columns()[4]->cards().size(), 1u);
    EXPECT_TRUE(saturday->dropTasks(*card)) << "the same column again: nothing changes, still taken";
    // One tap for the move and one for the repeated drop on the same column, so a tap goes with
    // each drop taken, not with each change. The inbox drop and the list drop below bring the
    // count to 4.
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(inbox->dropTasks(*card));
    EXPECT_FALSE(store->task(task.id)->day);
    EXPECT_FALSE(store->task(task.id)->remindAt);

    // Puts raw bytes under the task's own mime type, so that the cases below differ in content
    // only.
    auto payload = [](const QByteArray& data) {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QString::fromLatin1(TaskDragItem::mimeType), data);
        return mime;
    };
    std::string lower = task.id;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    // The id is in lower case and wrapped in a JSON array, unlike the object used in the refused
    // cases. It puts the task back on the 19th, which gives those cases a day that must not
    // change.
    EXPECT_TRUE(saturday->dropTasks(*payload(QByteArray::fromStdString(R"([{"id":")" + lower + R"("}])"))))
        << "a UUID in either case, in a list";
    EXPECT_EQ(store->task(task.id)->day, at(19, 0));
    // Empty data, text that is not JSON, an id of the wrong form, a well-formed id that no task
    // has, a number as id, and the real task's id in a payload of more than 5000 bytes.
    const std::vector<QByteArray> refused = {
        "",
        "not json",
        R"({"id":"../../etc/passwd"})",
        R"({"id":"0F8FAD5B-D9CB-469F-A165-70867728950E"})",  // no such task
        R"({"id":42})",
        QByteArray::fromStdString(R"({"id":")" + task.id + R"(","pad":")" + std::string(5000, 'x') + R"("})"),
    };
    for (const auto& data : refused) {
        EXPECT_FALSE(inbox->dropTasks(*payload(data))) << data.left(60).toStdString();
        // The target is the inbox, which would clear the day, so a wrongly accepted drop shows up
        // at once as a task without one.
        EXPECT_EQ(store->task(task.id)->day, at(19, 0));
    }
    // The same JSON with a real id, but offered as text. The column goes by the mime type, so this
    // is refused, and the tap count still stands at 4.
    QMimeData text;
    text.setText(QString::fromStdString(R"({"id":")" + task.id + R"("})"));
    EXPECT_FALSE(inbox->dropTasks(text)) << "text is the tray's, never a task";
    EXPECT_EQ(taps, 4);
}

using SummaryFixture = TaskViewsFixture;

// Takes the card from an empty store through a partly done day to a finished one, clears the done
// tasks, and ends with a task that was completed on an earlier day.
TEST_F(SummaryFixture, TheCardCountsTodayAndOffersToClearDoneTasks) {
    TaskSummaryCard card(*store, prefs);
    card.resize(TaskSummaryCard::cardWidth, 180);
    card.show();
    EXPECT_EQ(card.total(), 0);
    EXPECT_EQ(card.statusText(), QStringLiteral("All clear"));
    EXPECT_FALSE(card.showsClearDone());
    EXPECT_TRUE(card.inboxText().isEmpty());
    save(card, QStringLiteral("summary-empty.png"));

    std::vector<TaskItem> open;
    for (int i = 0; i < 7; ++i) open.push_back(today("task " + std::to_string(i)));
    store->toggle(open[0]);
    store->toggle(open[1]);
    add("inbox one");
    card.refresh();
    EXPECT_EQ(card.done(), 2);
    EXPECT_EQ(card.total(), 7);
    // Two of seven tasks are done, about 0.286, and the inbox task counts in neither number. This
    // is the value the ring is heading for; shownProgress() is the one being drawn and reaches it
    // a little later.
    EXPECT_NEAR(card.progress(), 2.0 / 7, 1e-9);
    EXPECT_EQ(card.statusText(), QStringLiteral("5 left today"));
    EXPECT_EQ(card.inboxText(), QStringLiteral("1 in Inbox"));
    EXPECT_TRUE(card.showsClearDone());
    // The ring springs to its new fill.
    QTRY_COMPARE_WITH_TIMEOUT(card.shownProgress(), card.progress(), 5000);
    save(card, QStringLiteral("summary-progress.png"));

    // Starts at 2, because the first two are done already and a second toggle would open them
    // again.
    for (size_t i = 2; i < open.size(); ++i) store->toggle(*store->task(open[i].id));
    card.refresh();
    EXPECT_EQ(card.statusText(), QStringLiteral("All clear"));
    EXPECT_DOUBLE_EQ(card.progress(), 1);
    card.finishAnimation();
    save(card, QStringLiteral("summary-all-done.png"));
    card.clearDoneButton()->click();
    // All seven of today's tasks are done and go; the open inbox task is the one that stays.
    EXPECT_EQ(store->tasks().size(), 1u);

    // A task done last week still offers Clear Done, with nothing today.
    TaskItem old = add("old", [](TaskItem& t) {
        t.isDone = true;
        t.completedAt = at(9, 12);
    });
    card.refresh();
    EXPECT_EQ(card.total(), 0);
    EXPECT_TRUE(card.showsClearDone());
}

// Shrinks one card step by step and checks that its parts neither leave it nor touch one another.
// As room runs out the ring gets smaller and the inbox line goes, while the status and the button
// stay.
TEST_F(SummaryFixture, AShortCardGivesWayWithoutOverlapping) {
    for (int i = 0; i < 4; ++i) today("open " + std::to_string(i));
    store->toggle(today("done"));
    add("inbox a");
    add("inbox b");
    TaskSummaryCard card(*store, prefs);
    card.show();
    // Heights of the Today page from the large panel down to the compact one.
    for (int height : {200, 150, 124, 112}) {
        card.resize(TaskSummaryCard::cardWidth, height);
        QApplication::processEvents();
        std::vector<QRectF> parts = {card.ringRect(), card.statusRect(), QRectF(card.clearDoneButton()->geometry())};
        // At low heights the inbox line is dropped and its text is empty, so its rectangle is
        // compared only while there is something to draw.
        if (!card.inboxText().isEmpty()) parts.push_back(card.inboxRect());
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(QRectF(card.rect()).contains(parts[i])) << height << ": part " << i << " leaves the card";
            // Starts at i + 1, so each pair of parts is compared once and no part with itself.
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << height << ": parts " << i << " and " << j << " overlap";
        }
        EXPECT_EQ(card.statusText(), QStringLiteral("4 left today"));
        EXPECT_TRUE(card.showsClearDone());
        save(card, QStringLiteral("summary-%1pt.png").arg(height));
    }
    card.resize(TaskSummaryCard::cardWidth, 200);
    // At height 200 the ring has its full width of 64 and the inbox line is there; at 112 the ring
    // must be narrower and the line gone. Between them the two ends show that both ways of saving
    // room are used.
    EXPECT_EQ(card.ringRect().width(), 64) << "room enough: the whole ring";
    EXPECT_EQ(card.inboxText(), QStringLiteral("2 in Inbox"));
    card.resize(TaskSummaryCard::cardWidth, 112);
    EXPECT_TRUE(card.inboxText().isEmpty()) << "the Inbox line goes before anything overlaps";
    EXPECT_LT(card.ringRect().width(), 64);
}

// Follows the compact widget from an empty store to a day with more open tasks than it lists. It
// is not refreshed by hand, so it has to pick up each change from the store.
TEST_F(SummaryFixture, TheWidgetListsFourOfTodaysOpenTasks) {
    TasksWidget widget(*store, prefs);
    widget.resize(200, 150);
    widget.show();
    EXPECT_EQ(widget.emptyText(), QStringLiteral("Nothing to do. \U0001F389"));
    EXPECT_TRUE(widget.countText().isEmpty());
    save(widget, QStringLiteral("widget-nothing-to-do.png"));
    add("inbox task");
    // An inbox task does not make the day non-empty: the count stays for planned tasks, and the
    // empty text changes to mention what is waiting.
    EXPECT_EQ(widget.emptyText(), QStringLiteral("Nothing planned. 1 in the Inbox."));
    save(widget, QStringLiteral("widget-inbox-waiting.png"));

    add("standup", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 9);
    });
    add("lunch with Sam", [](TaskItem& t) {
        t.day = at(16, 0);
        t.remindAt = at(16, 12, 30);
    });
    for (int i = 0; i < 4; ++i) today("chore " + std::to_string(i));
    // Two tasks with reminders and four chores make six. The count covers all of them, while the
    // list stops at four and leaves out the last two chores.
    EXPECT_EQ(widget.countText(), QStringLiteral("6 left"));
    EXPECT_EQ(widget.titles(), (std::vector<QString>{"standup", "lunch with Sam", "chore 0", "chore 1"}));
    EXPECT_TRUE(widget.emptyText().isEmpty());
    save(widget, QStringLiteral("widget-today.png"));
    // Ticks the task in the first row, the standup. The count falls from 6 to 5 and the next task
    // moves up to the front.
    widget.toggleRow(0);
    EXPECT_EQ(widget.countText(), QStringLiteral("5 left"));
    EXPECT_EQ(widget.titles().front(), QStringLiteral("lunch with Sam"));
}

}  // namespace
}  // namespace brimlet::test
