/*
 * Checks the calendar tab and the calendar widget against calendar folders written to disk, with
 * the time fixed at 9:40 on Monday 1 June 2026 in Berlin. A test fills the folder tree, then
 * make() starts a service on it and waits for loading to end, so that the views built afterwards
 * read finished data. The views take references to that service, which has to outlive them. One
 * test needs no service and checks only how a row words its time; another saves a picture for each
 * language.
 */
#include <QDir>
#include <QGridLayout>
#include <QTest>

#include "CalendarFixture.h"
#include "app/calendar/CalendarPane.h"
#include "app/calendar/CalendarService.h"
#include "app/calendar/CalendarWidget.h"
#include "app/calendar/EventRow.h"
#include "app/kit/PillButton.h"
#include "core/settings/Preferences.h"
#include "core/storage/JSONValue.h"
#include "fakes/MemoryDefaultsStore.h"
#include "support/PlatformFakes.h"

namespace brimlet::test {
namespace {

// mkpath(".") creates the folder with any parents it lacks; QImage::save() creates no folders and
// would fail without it. The macro has to be a string literal, since it is joined to "/calendar"
// at compile time.
QString outputPath(const QString& name) {
    QDir dir(QStringLiteral(BRIMLET_TEST_OUTPUT_DIR "/calendar"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

struct CalendarViews : ::testing::Test, VdirTree {
    PlatformFakes fakes;
    // Falls inside two of fullDay()'s events, 9:00 to 9:45 and 9:30 to 10:00, so both are running
    // when the views are built.
    Date clock = *Calendar("Europe/Berlin", "en_US").date(2026, 6, 1, 9, 40);  // a Monday

    // prefs comes first so that it is destroyed after the service built on it. Both live on the
    // heap, so moving a Setup leaves the reference given to the service valid.
    struct Setup {
        std::unique_ptr<Preferences> prefs;
        std::unique_ptr<CalendarService> service;
    };
    // Without a folder the root key stays unset, which is how a test gets the pane that asks for
    // one. The service reads the time from the fixture's clock through a lambda, so it must not
    // outlive the fixture.
    Setup make(const char* locale, std::optional<std::filesystem::path> folder) {
        Setup s;
        auto defaults = std::make_shared<MemoryDefaultsStore>();
        if (folder) defaults->set(CalendarService::rootKey, JSONValue(folder->string()));
        s.prefs = std::make_unique<Preferences>(defaults);
        s.service = std::make_unique<CalendarService>(
            *s.prefs, [this] { return clock; }, CalendarService::StoreFactory{}, Calendar("Europe/Berlin", locale));
        s.service->start();
        // qWaitFor runs the event loop while it polls, for 20 seconds at most. A failed EXPECT
        // doesn't leave make(), so the caller still gets its Setup.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.service->isBusy(); }, 20000));
        return s;
    }
    // At 9:40 four timed events have not ended: the focus block, the standup, the review and the
    // dentist. The all-day holiday and two tasks come on top, one task already overdue since 8:00
    // and one due at 18:00.
    void fullDay() {
        collection("work", "Work", "#0a84ff");
        collection("home", "Home", "#30d158");
        item("work", "standup",
             "BEGIN:VEVENT\nUID:s\nSUMMARY:Design standup\n"
             "DTSTART;TZID=Europe/Berlin:20260601T093000\nDTEND;TZID=Europe/Berlin:20260601T100000\n"
             "DESCRIPTION:https://acme.zoom.us/j/123456\nLOCATION:Room 4\nEND:VEVENT\n");
        item("work", "review",
             "BEGIN:VEVENT\nUID:r\nSUMMARY:Quarterly review\n"
             "DTSTART;TZID=Europe/Berlin:20260601T140000\nDTEND;TZID=Europe/Berlin:20260601T150000\n"
             "LOCATION:Atrium\nEND:VEVENT\n");
        item("home", "dentist",
             "BEGIN:VEVENT\nUID:d\nSUMMARY:Dentist\n"
             "DTSTART;TZID=Europe/Berlin:20260601T170000\nDTEND;TZID=Europe/Berlin:20260601T173000\n"
             "LOCATION:Hauptstraße 5\nEND:VEVENT\n");
        item("home", "holiday", "BEGIN:VEVENT\nUID:h\nSUMMARY:Whit Monday\nDTSTART;VALUE=DATE:20260601\nEND:VEVENT\n");
        item("home", "running",
             "BEGIN:VEVENT\nUID:run\nSUMMARY:Focus block\n"
             "DTSTART;TZID=Europe/Berlin:20260601T090000\nDTEND;TZID=Europe/Berlin:20260601T094500\n"
             "LOCATION:Library\nEND:VEVENT\n");
        collection("tasks", "Tasks", "#ff9f0a");
        item("tasks", "call",
             "BEGIN:VTODO\nUID:c\nSUMMARY:Call the plumber\nDUE;TZID=Europe/Berlin:20260601T080000\n"
             "END:VTODO\n");
        item("tasks", "pay",
             "BEGIN:VTODO\nUID:p\nSUMMARY:Pay rent\nDUE;TZID=Europe/Berlin:20260601T180000\nEND:VTODO\n");
    }
};

TEST_F(CalendarViews, TimeTextsFollowRunningAllDayLocationAndCompactness) {
    Calendar berlin("Europe/Berlin", "en_US");
    DateFormat time = DateFormat::shortTime(berlin);
    CalendarEvent e;
    // 600 seconds before 9:40 is 9:30, and 1200 after it is 10:00, so the event is running at the
    // clock's time.
    e.start = clock.adding(-600);
    e.end = clock.adding(1200);
    e.location = "Library";
    EXPECT_EQ(EventRow::timeText(e, clock, false, time), "Now \u00B7 9:30 AM \u2013 10:00 AM \u00B7 Library");
    EXPECT_EQ(EventRow::timeText(e, clock, true, time), "Now \u00B7 9:30 AM \u2013 10:00 AM");
    // With a link set the location is left out even in the full form. An hour earlier, at 8:40,
    // the event hasn't begun, so "Now" goes too.
    e.joinURL = "https://zoom.us/j/1";
    EXPECT_EQ(EventRow::timeText(e, clock.adding(-3600), false, time), "9:30 AM \u2013 10:00 AM");
    e.isAllDay = true;
    EXPECT_EQ(EventRow::timeText(e, clock, false, time), "All day");
    EXPECT_FALSE(EventRow::openJoinLink("javascript:alert(1)"));
    EXPECT_FALSE(EventRow::openJoinLink("file:///etc/passwd"));
}

TEST_F(CalendarViews, TheStripStartsTodayAndMovesByWeeksKeepingTheColumn) {
    fullDay();
    auto s = make("en_US", root());
    CalendarPane pane(*s.service, *s.prefs);
    auto days = CalendarPane::stripDays(0, clock, s.service->calendar());
    ASSERT_EQ(days.size(), 7u);
    EXPECT_EQ(days[0], s.service->calendar().startOfDay(clock));
    // days[2] is Wednesday 3 June. Three weeks on it becomes 24 June, again the third column of
    // the strip shown then.
    s.service->setSelectedDate(days[2]);
    for (int i = 0; i < 3; ++i) pane.moveWeeks(1);
    EXPECT_EQ(pane.weekOffset(), 3);
    EXPECT_EQ(s.service->selectedDate(), *s.service->calendar().addingDays(21, days[2]));
    EXPECT_EQ(CalendarPane::stripDays(3, clock, s.service->calendar())[2], s.service->selectedDate());
    pane.selectToday();
    EXPECT_EQ(pane.weekOffset(), 0);
    EXPECT_EQ(s.service->selectedDate(), days[0]);
}

TEST_F(CalendarViews, RenderTheTabAndTheWidget) {
    fullDay();
    for (const char* locale : {"en_US", "de_DE"}) {
        auto full = make(locale, root());
        // Has no root at all, while the service after next gets a plain file as its root, which
        // can't be listed as a folder.
        auto prompt = make(locale, std::nullopt);
        writeFile(folder / "file", "x");
        auto denied = make(locale, folder / "file");
        // Declared before the service that reads it, so the folder is still there for as long as
        // that service lives.
        TempDir emptyRoot;
        std::filesystem::create_directories(emptyRoot.path() / "tasks");
        writeFile(emptyRoot.path() / "tasks" / "t.ics",
                  ics("BEGIN:VTODO\nUID:t\nSUMMARY:Submit expenses\nDUE;VALUE=DATE:20260601\nEND:VTODO\n"));
        auto empty = make(locale, emptyRoot.path());

        // Declared after the services, so it is destroyed before them, together with the panes and
        // widgets it owns.
        QWidget sheet;
        sheet.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, Qt::black);
        sheet.setPalette(palette);
        auto* grid = new QGridLayout(&sheet);
        grid->setContentsMargins(18, 18, 18, 18);
        grid->setSpacing(16);
        auto pane = [&](Setup& s, int row) {
            auto* p = new CalendarPane(*s.service, *s.prefs, &sheet);
            p->setFixedSize(600, 200);
            grid->addWidget(p, row, 0, 1, 4);
            return p;
        };
        auto* fullPane = pane(full, 0);
        pane(empty, 1);
        auto* promptPane = pane(prompt, 2);
        pane(denied, 3);
        int column = 0;
        for (Setup* s : {&full, &empty, &prompt, &denied}) {
            auto* w = new CalendarWidget(*s->service, &sheet);
            w->setFixedSize(200, 150);
            grid->addWidget(w, 4, column++);
        }
        sheet.show();
        // Runs the event loop so that the sheet is laid out before it is grabbed.
        QTest::qWait(50);
        EXPECT_FALSE(fullPane->showsPrompt());
        EXPECT_TRUE(promptPane->showsPrompt());
        QImage image = sheet.grab().toImage();
        ASSERT_TRUE(image.save(outputPath(QStringLiteral("calendar-%1.png").arg(QLatin1String(locale)))));

        if (std::string(locale) == "en_US") {
            EXPECT_EQ(fullPane->dayTitle(), "Monday, June 1");
            CalendarWidget widget(*full.service);
            EXPECT_EQ(widget.rows(), 3);  // of the four coming events
            EXPECT_EQ(widget.dateText(), "Mon 1");
            // The one entry in this tree is a task, which doesn't count as a coming event.
            CalendarWidget none(*empty.service);
            EXPECT_EQ(none.message(), "No more events in the next 24 hours.");
            CalendarWidget ask(*prompt.service);
            EXPECT_EQ(ask.buttonTitle(), QStringLiteral("Choose Calendar"));
        }
    }
}

}  // namespace
}  // namespace brimlet::test
