/*
 * Runs the calendar folder layer against real files in temporary folders and checks both what it
 * accepts and what it refuses. The tests climb in the order the layer is built: finding list
 * folders under a root, reading and listing item files, parsing iCalendar text, expanding
 * repeating events, scanning a folder, and committing a batch of changes. Scans and commits depend
 * on file stamps: a scan records them, a batch carries them back, and a stamp that no longer
 * matches makes the operation fail. Fake file operations let a test change files in the middle of
 * a scan or fail a chosen write or delete. The repeat and time zone tests guard against rules that
 * would take libical very long, or forever, to walk.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "core/settings/DefaultsStore.h"
#include "fakes/FakeVdirFileOperations.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/SystemLog.h"
#include "platform/linux/ICalendarItems.h"
#include "platform/linux/vdir/ICalDocument.h"
#include "platform/linux/vdir/RecurrenceWalk.h"
#include "platform/linux/vdir/VdirBatch.h"
#include "platform/linux/vdir/VdirScan.h"
#include "platform/linux/vdir/VdirStoreRoot.h"
#include "support/TestSupport.h"
#include "support/VdirFixtures.h"

namespace brimlet {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;
namespace fixtures = test::VdirFixtures;

// The default root may be created on demand. A configured root that is absent stays absent, and
// listing or adding collections under it fails instead of making the folder.
TEST(VdirStoreRoot, SettingNamesTheRootAndOnlyTheDefaultIsEverCreated) {
    TempDir home;
    // HOME has to be redirected before fromDefaults runs, since both the default path and the "~"
    // in a setting resolve against it. Otherwise createIfDefault would make a folder in the real
    // home.
    test::ScopedEnv env("HOME", home.path().string());
    test::MemoryDefaultsStore defaults;
    auto fallback = VdirStoreRoot::fromDefaults(defaults);
    EXPECT_TRUE(fallback.isDefault());
    EXPECT_EQ(fallback.path(), home.path() / ".calendars");
    EXPECT_FALSE(fallback.isAvailable());
    ASSERT_TRUE(fallback.createIfDefault());
    EXPECT_TRUE(fallback.isAvailable());

    defaults.set(VdirStoreRoot::settingKey, JSONValue("~/Unmounted/cal"));
    auto configured = VdirStoreRoot::fromDefaults(defaults);
    EXPECT_EQ(configured.path(), home.path() / "Unmounted/cal");
    EXPECT_FALSE(configured.createIfDefault());
    // The parent is checked rather than the full path, so a creation that got only as far as
    // "Unmounted" would show up too. The check is repeated after createCollection, which is a
    // second way to bring the folder into being.
    EXPECT_FALSE(fs::exists(home.path() / "Unmounted"));
    EXPECT_FALSE(configured.collections());
    EXPECT_FALSE(configured.createCollection("BrimletBrimlet", "#FFCC00"));
    EXPECT_FALSE(fs::exists(home.path() / "Unmounted"));
}

// A folder counts as a list when it directly holds an item file or a displayname file, so
// "empty-but-named" is found while "account/nothing" is not. "account" only groups lists and is
// not one itself. Hidden folders and symbolic links are passed over; following "linked" would
// report the personal list twice.
TEST(VdirStoreRoot, FindsListsDirectlyUnderTheRootAndOneLevelBelow) {
    TempDir root;
    writeFile(root / "personal/a.ics", fixtures::floatingTodo);
    writeFile(root / "personal/displayname", "Personal\n");
    writeFile(root / "personal/color", "#FF2968");
    fs::create_directories(root / "empty-but-named");
    writeFile(root / "empty-but-named/displayname", "Errands");
    writeFile(root / "account/work/b.ics", fixtures::eventOnly);
    writeFile(root / "account/shopping/displayname", "Shopping");
    fs::create_directories(root / "account/nothing");
    writeFile(root / ".hidden/c.ics", fixtures::floatingTodo);
    fs::create_directory_symlink(root / "personal", root / "linked");

    auto found = VdirStoreRoot(root.path()).collections();
    ASSERT_TRUE(found) << found.error();
    std::vector<std::string> ids, titles;
    for (const auto& c : *found) {
        ids.push_back(c.id);
        titles.push_back(c.displayName);
    }
    // The order is that of the ids, not of the titles, as the titles on the next line show. The
    // indexes used below rely on it: 1 is "account/work" and 3 is "personal".
    EXPECT_EQ(ids, (std::vector<std::string>{"account/shopping", "account/work", "empty-but-named", "personal"}));
    // Without a displayname file the last folder name serves as the title, hence "work". The
    // newline at the end of "Personal\n" is trimmed.
    EXPECT_EQ(titles, (std::vector<std::string>{"Shopping", "work", "Errands", "Personal"}));
    EXPECT_EQ((*found)[3].color, "#FF2968");
    EXPECT_FALSE((*found)[1].color);

    EXPECT_TRUE(VdirStoreRoot(root.path()).collection("account/work"));
    // This path would resolve to the existing personal list, so the refusal comes from the ".." in
    // the id and not from a missing folder.
    EXPECT_FALSE(VdirStoreRoot(root.path()).collection("account/../personal"));

    auto made = VdirStoreRoot(root.path()).createCollection("BrimletBrimlet", "#FFCC00");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(made->displayName, "BrimletBrimlet");
    EXPECT_EQ(made->color, "#FFCC00");
    // A second root object reads the new list back from disk, which proves that its name and
    // colour were stored and not just returned.
    EXPECT_EQ(VdirStoreRoot(root.path()).collection(made->id), *made);
}

TEST(VdirFileOperations, ReadsOnlyRegularFilesWithinTheLimitWithoutFollowingLinks) {
    TempDir folder;
    writeFile(folder / "plain.ics", fixtures::floatingTodo);
    // One byte over the limit is the smallest size that must be refused.
    writeFile(folder / "big.ics", std::string(VdirFileOperations::maxItemBytes + 1, 'x'));
    ::symlink((folder / "plain.ics").c_str(), (folder / "link.ics").c_str());
    ::mkfifo((folder / "pipe.ics").c_str(), 0600);
    auto& files = VdirFileOperations::standard();

    auto plain = files.read(folder.path(), "plain.ics");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes, fixtures::floatingTodo);
    // read and stamp must agree on an unchanged file. If they differed, later comparisons of a
    // read file with a fresh stamp would report a change that never happened.
    EXPECT_EQ(plain->stamp, files.stamp(folder.path(), "plain.ics"));
    EXPECT_FALSE(files.read(folder.path(), "big.ics"));
    EXPECT_FALSE(files.read(folder.path(), "link.ics"));
    EXPECT_FALSE(files.read(folder.path(), "pipe.ics"));  // returns at once instead of waiting for a writer
    EXPECT_FALSE(files.read(folder.path(), "../plain.ics"));
    // stamp refuses a link just as read does, so a link cannot pass as a regular item through
    // either call.
    EXPECT_FALSE(files.stamp(folder.path(), "link.ics"));
}

TEST(VdirListing, ListsRegularItemFilesOnlyInNameOrder) {
    TempDir folder;
    writeFile(folder / "b.ics", "x");
    writeFile(folder / "a.ics", "y");
    writeFile(folder / "displayname", "List");
    writeFile(folder / ".a.ics.tmp", "z");
    writeFile(folder / ".hidden.ics", "h");  // a peer's half-written file, or one a sync tool hides
    ::symlink((folder / "a.ics").c_str(), (folder / "c.ics").c_str());
    auto listing = VdirListing::of(folder.path());
    ASSERT_TRUE(listing);
    // The size is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(listing->entries.size(), 2u);
    EXPECT_EQ(listing->entries[0].name, "a.ics");
    EXPECT_EQ(listing->entries[1].stamp.size, 1u);
    EXPECT_TRUE(listing->find("b.ics"));
    EXPECT_FALSE(listing->find("c.ics"));
    // A missing folder is a failure, not an empty listing. Taken as empty, it would look as if
    // every item had been deleted.
    EXPECT_FALSE(VdirListing::of(folder / "missing"));
}

TEST(ICalDocument, KeepsWhatItDoesNotOwnAndWrapsABareComponent) {
    auto document = ICalDocument::parse(fixtures::berlinTodo);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->uid(ICAL_VTODO_COMPONENT), "8F2C1E4A-0B7D-4C55-9E3A-1D2B3C4D5E6F");
    EXPECT_STREQ(icalcomponent_get_summary(document->master(ICAL_VTODO_COMPONENT)),
                 "Renew the passport before the trip to the mountains with the whole family");
    std::string text = document->serialize();
    // Each piece stands for something a rewrite could lose: an alarm, a vendor property, a zone,
    // an escaped comma. The line end after YEARLY also shows that nothing was appended to the
    // rule.
    for (const char* kept : {"BEGIN:VALARM", "RRULE:FREQ=YEARLY\r\n", "X-APPLE-SORT-ORDER:42", "BEGIN:VTIMEZONE",
                             "DESCRIPTION:Bring two photos\\, the old passport"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;

    // A component without a surrounding calendar is accepted and gets a VCALENDAR around it, so
    // callers can rely on calendar() being one.
    auto bare = ICalDocument::parse("BEGIN:VTODO\r\nUID:x\r\nSUMMARY:Bare\r\nEND:VTODO\r\n");
    ASSERT_TRUE(bare);
    EXPECT_EQ(icalcomponent_isa(bare->calendar()), ICAL_VCALENDAR_COMPONENT);
    EXPECT_EQ(bare->uid(ICAL_VTODO_COMPONENT), "x");
    // Asking for a kind of component the document lacks gives an empty uid, not an error.
    EXPECT_EQ(bare->uid(ICAL_VEVENT_COMPONENT), "");

    EXPECT_FALSE(ICalDocument::parse("this is not a calendar"));
    EXPECT_FALSE(ICalDocument::parse(""));
}

// A zone whose standard part repeats every second (an invitation is enough
// to bring one) would have libical expand it without end, pinning a core and
// growing memory: it is set aside, times in it read by the system's zone of
// that name, and it is written back untouched.
TEST(ICalDocument, ATimeZoneThatRepeatsEverySecondIsSetAside) {
    const std::string runaway =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n"
        "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nRRULE:FREQ=SECONDLY\r\n"
        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=Europe/Berlin:20261220T100000\r\n"
        "DTEND;TZID=Europe/Berlin:20261220T110000\r\nSUMMARY:Invitation\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto document = ICalDocument::parse(runaway);
    ASSERT_TRUE(document);
    // One zone is counted as set aside, and the event that refers to it must still resolve below.
    EXPECT_EQ(document->setAsideZones(), 1u);
    icalcomponent* event = document->master(ICAL_VEVENT_COMPONENT);
    Calendar utc("UTC", "en_US");
    auto start = ICalendarItems::instant(event, ICAL_DTSTART_PROPERTY, utc);
    ASSERT_TRUE(start);
    // 10:00 in Berlin in December is one hour ahead of UTC, hence 09:00.
    EXPECT_EQ(*start, *utc.date(2026, 12, 20, 9, 0));  // Berlin's winter time, from the system's data
    EXPECT_NE(document->serialize().find("RRULE:FREQ=SECONDLY"), std::string::npos);

    // Real zones (yearly rules) are kept and used.
    auto berlin = ICalDocument::parse(fixtures::berlinTodo);
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->setAsideZones(), 0u);
}

// A rule of minutes from long before the range is expanded from its last
// step before it, on the rule's own beat, not walked minute by minute.
TEST(ICalendarItems, ARuleOfMinutesFromCenturiesAgoStaysOnItsBeat) {
    // The rule starts on 10 June 1913 at 10:00 UTC, and the range opens 59,420,280 minutes later.
    // That is 3 more than a multiple of 7, so the last start before the range is 11:57 and the
    // first one inside it is 12:04.
    auto document = ICalDocument::parse(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\nBEGIN:VEVENT\r\nUID:m\r\n"
        "DTSTART:19130610T100000Z\r\nDURATION:PT1M\r\nRRULE:FREQ=MINUTELY;INTERVAL=7\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    ASSERT_TRUE(document);
    Calendar utc("UTC", "en_US");
    // The second part of the series stays empty: only the master event is expanded here.
    ICalendarItems::Series series{document->master(ICAL_VEVENT_COMPONENT), {}};
    Date from = *utc.date(2026, 6, 1, 12, 0), to = *utc.date(2026, 6, 1, 13, 0);
    ICalendarItems::Budget budget;
    auto occurrences = ICalendarItems::expand(series, from, to, utc, budget);
    // An hour holds eight or nine starts seven minutes apart. Here they run from 12:04 to 12:53;
    // the next one, at 13:00, falls on the range's end and is left out.
    ASSERT_GE(occurrences.size(), 8u);
    ASSERT_LE(occurrences.size(), 9u);
    Date start = *utc.date(1913, 6, 10, 10, 0);
    for (const auto& occurrence : occurrences) {
        double offset = occurrence.start.secondsSince(start);
        // 420 seconds are the seven minutes of the interval. A remainder would mean the expansion
        // had restarted from the range's beginning instead of keeping the beat of 1913.
        EXPECT_EQ(std::fmod(offset, 420.0), 0.0);
        // The end is compared with the range's start because an occurrence that began earlier may
        // still reach into the range.
        EXPECT_GE(occurrence.end, from);
        EXPECT_LT(occurrence.start, to);
    }
}

std::string fixture(const std::string& name) {
    return test::readFile(fs::path(BRIMLET_TEST_SOURCE_DIR) / "app/vdir/fixtures" / name);
}

// Rules with BY parts, which libical walks period by period between the
// times they yield (years for the 29th of February, forever for the 30th):
// each is walked only across the range, or skipped with a note when even
// that passes more periods than the budget's steps; a count still counts
// from the start.
TEST(ICalendarItems, RulesWithByPartsAreWalkedOnlyAcrossTheRange) {
    auto document = ICalDocument::parse(fixture("rules-walked-far.ics"));
    ASSERT_TRUE(document);
    std::vector<std::string> log;
    // The sink writes into the local log by reference, so it must be taken down again before this
    // test returns.
    SystemLog::setSink([&](std::string_view line) { log.emplace_back(line); });
    Calendar utc("UTC", "en_US");
    std::map<std::string, ICalendarItems::Series> series;
    // The map keeps pointers into the document's own component tree, so the document has to
    // outlive it.
    for (icalcomponent* event = icalcomponent_get_first_component(document->calendar(), ICAL_VEVENT_COMPONENT); event;
         event = icalcomponent_get_next_component(document->calendar(), ICAL_VEVENT_COMPONENT))
        series[ICalendarItems::uid(event)].master = event;
    // Every call starts with a fresh budget, so steps spent on one rule cannot make another one
    // come up short. at() throws on an unknown uid, where operator[] would quietly add an empty
    // series.
    auto expand = [&](const std::string& uid, Date from, Date to) {
        ICalendarItems::Budget budget;
        return ICalendarItems::expand(series.at(uid), from, to, utc, budget);
    };
    Date june = *utc.date(2026, 6, 15), juneEnd = *utc.date(2026, 6, 16);
    for (const char* uid : {"leap-day-minutes", "never-seconds", "never-hours", "counted-since-1900", "three-weekdays"})
        EXPECT_TRUE(expand(uid, june, juneEnd).empty()) << uid;

    // The leap day's minutes are there on the day, up to the series' share.
    Date leap = *utc.date(2028, 2, 29), leapEnd = *utc.date(2028, 3, 1);
    auto minutes = expand("leap-day-minutes", leap, leapEnd);
    // The exact size shows that the cap ended the expansion, not a lack of further minutes.
    EXPECT_EQ(minutes.size(), ICalendarItems::Budget{}.occurrencesPerSeries);
    for (const auto& minute : minutes) EXPECT_TRUE(minute.start >= leap && minute.start < leapEnd);

    std::vector<Date> weekdays;
    for (const auto& o : expand("three-weekdays", *utc.date(2026, 1, 1), *utc.date(2026, 2, 1)))
        weekdays.push_back(o.start);
    // The count is used up on 12 January, which is why the June range above was empty. Counting
    // from the range's start instead would have brought the rule back to life there.
    EXPECT_EQ(weekdays, (std::vector<Date>{*utc.date(2026, 1, 5, 9, 0), *utc.date(2026, 1, 7, 9, 0),
                                           *utc.date(2026, 1, 12, 9, 0)}));
    SystemLog::setSink({});

    // Counts the log lines that mention a uid, which tells a skipped rule from one that simply has
    // no occurrence in the range.
    auto noted = [&](const std::string& uid) {
        return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(uid) != l.npos; });
    };
    EXPECT_EQ(noted("never-seconds"), 1) << "skipped, and said once";
    EXPECT_EQ(noted("counted-since-1900"), 1);
    // The counts are never negative, so a sum of zero means none of the three was noted, although
    // two of them yielded nothing in June.
    EXPECT_EQ(noted("leap-day-minutes") + noted("never-hours") + noted("three-weekdays"), 0);
}

// Days of the month that none of the rule's months has: such a rule is
// known never to fall without asking libical, which would search every year
// up to its last; any day a month has, a weekly rule or another calendar is
// left to libical.
TEST(RecurrenceWalk, DaysOfTheMonthThatNoneOfItsMonthsHasNeverFall) {
    // A rule can never fall only if every listed day is missing from every listed month. February
    // has at most 29 days, so 30 and -30 are out, while -29 is 1 February in a leap year. One
    // possible pair is enough for false: March has a 30th, and "30,1" includes the 1st. BYDAY can
    // only narrow the days, so it does not rescue the fifth rule. Without BYMONTH any month may
    // serve, and without BYMONTHDAY there is no day to rule out.
    for (const auto& [rule, never] : std::vector<std::pair<std::string, bool>>{
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", true},
             {"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30,31", true},
             {"FREQ=MONTHLY;BYMONTH=4,6,9,11;BYMONTHDAY=31", true},
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-30", true},
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30;BYDAY=MO", true},
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", false},
             {"FREQ=YEARLY;BYMONTH=2,3;BYMONTHDAY=30", false},
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30,1", false},
             {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=-29", false},
             {"FREQ=MONTHLY;BYMONTHDAY=31", false},
             {"FREQ=YEARLY;BYMONTH=2", false},
             {"FREQ=WEEKLY;BYMONTH=2;BYMONTHDAY=30", false},
             {"RSCALE=HEBREW;FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", false}}) {
        icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.c_str());
        // libical reports a rule it cannot parse as having no recurrence. Without this check, such
        // a row could pass while testing nothing.
        ASSERT_NE(recurrence.freq, ICAL_NO_RECURRENCE) << rule;
        EXPECT_EQ(RecurrenceWalk::daysNeverInMonths(recurrence), never) << rule;
        // The recurrence is returned by value, but its rscale text is allocated separately and
        // would leak. It is null for the rules without RSCALE, which the call tolerates.
        icalmemory_free_buffer(recurrence.rscale);
    }
}

// Time zones whose rules libical would walk period by period for years
// between two changes, or past its last year without end, are set aside
// like those that change too often; a zone that ends by its count is kept,
// and so is a real zone after a runaway one.
TEST(ICalDocument, TimeZonesWalkedTooFarAreSetAside) {
    Calendar utc("UTC", "en_US");
    for (const auto& [file, setAside] : std::vector<std::pair<std::string, size_t>>{
             {"zone-seconds-by-parts.ics", 1},
             {"zone-hours-never.ics", 1},
             {"zone-days-never.ics", 1},
             {"zone-years-never.ics", 1},
             {"zone-counted.ics", 0},
             // A zone of seconds ahead of a real one leaves it the steps it needs.
             {"zone-seconds-then-real.ics", 1}}) {
        std::string text = fixture(file);
        auto document = ICalDocument::parse(text);
        ASSERT_TRUE(document) << file;
        // The start time below is the same whether the file's zone or the system's is used, so
        // this count alone tells which of the two happened.
        EXPECT_EQ(document->setAsideZones(), setAside) << file;
        auto start = ICalendarItems::instant(document->master(ICAL_VEVENT_COMPONENT), ICAL_DTSTART_PROPERTY, utc);
        ASSERT_TRUE(start) << file;
        EXPECT_EQ(*start, *utc.date(2026, 12, 20, 9, 0)) << file;  // Berlin's winter time either way
        EXPECT_NE(document->serialize().find("BEGIN:VTIMEZONE"), std::string::npos) << file;
    }
}

// Six files, three of them indexable: f2 repeats the UID of f1, event.ics holds no to-do, and
// nouid.ics has no UID.
struct ScanFixture : ::testing::Test {
    TempDir folder;
    void SetUp() override {
        writeFile(folder / "berlin.ics", fixtures::berlinTodo);
        writeFile(folder / "done.ics", fixtures::completedDayTodo);
        writeFile(folder / "event.ics", fixtures::eventOnly);
        writeFile(folder / "f1.ics", fixtures::floatingTodo);
        writeFile(folder / "f2.ics", fixtures::duplicateOfFloating);
        writeFile(folder / "nouid.ics", fixtures::noUIDTodo);
    }
};

// The visitor sees just the files that enter the index, in name order, while files keeps all six.
// Of two files with the same UID the first name wins, so f1.ics is found and f2.ics is passed
// over.
TEST_F(ScanFixture, ConfirmedScanIndexesTheFirstFileOfEachUID) {
    std::vector<std::string> visited;
    auto scan = VdirScan::read(folder.path(), ICAL_VTODO_COMPONENT,
                               [&](const VdirScannedFile& file, const ICalDocument&) { visited.push_back(file.name); });
    ASSERT_TRUE(scan) << scan.error();
    EXPECT_EQ(visited, (std::vector<std::string>{"berlin.ics", "done.ics", "f1.ics"}));
    EXPECT_EQ(scan->files.size(), 6u);
    EXPECT_EQ(scan->uidIndex.size(), 3u);
    ASSERT_TRUE(scan->fileForUID("floating-1@example.org"));
    EXPECT_EQ(scan->fileForUID("floating-1@example.org")->name, "f1.ics");
    EXPECT_FALSE(scan->fileForUID("event-1@example.org"));
    // A UID is looked up as a key and never treated as a path, even when it looks like one.
    EXPECT_FALSE(scan->fileForUID("../f1.ics"));
}

// What turns a scan into "couldn't read": only a scan that saw everything may
// tell the merge that a reminder is gone.
TEST_F(ScanFixture, AnythingUnreadOrChangedFailsTheScan) {
    // prepare changes the folder before the scan, duringRead while it runs. Either may be empty
    // and is then skipped.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        std::function<void(const fs::path&, std::string_view)> duringRead;
    };
    const std::vector<Case> cases = {
        {"a file that is not iCalendar", [](const fs::path& f) { writeFile(f / "junk.ics", "hello"); }, {}},
        {"a file over 1 MiB",
         [](const fs::path& f) { writeFile(f / "huge.ics", std::string(VdirFileOperations::maxItemBytes + 10, 'A')); },
         {}},
        {"a file added during the scan",
         {},
         [](const fs::path& f, std::string_view name) {
             // The new file is missing from any listing made before this point, so only another
             // look at the folder can reveal it.
             if (name == "done.ics") writeFile(f / "new.ics", fixtures::floatingTodo);
         }},
        {"a file removed during the scan",
         {},
         [](const fs::path& f, std::string_view name) {
             if (name == "berlin.ics") fs::remove(f / "nouid.ics");
         }},
        {"a file rewritten during the scan",
         {},
         [](const fs::path& f, std::string_view name) {
             // The added space changes the size, so the rewrite shows even if the file's time
             // happens to stay the same.
             if (name == "berlin.ics") writeFile(f / "f1.ics", fixtures::floatingTodo + " ");
         }},
        {"a file replaced after it was read",
         {},
         [](const fs::path& f, std::string_view name) {
             // The replacement has the same name, size and bytes as the file already read. Only
             // its stamp can give it away, so comparing contents would not be enough.
             if (name == "done.ics") {
                 writeFile(f / "done.ics.tmp", fixtures::completedDayTodo);
                 fs::rename(f / "done.ics.tmp", f / "done.ics");
             }
         }},
        {"a folder that is gone", [](const fs::path& f) { fs::remove_all(f); }, {}},
    };
    for (const auto& c : cases) {
        TempDir copy;
        // Each case works on its own copy, so the damage of one does not reach the next. The copy
        // sits in a subfolder, which lets the last case delete the whole list while the temporary
        // folder remains.
        fs::copy(folder.path(), copy.path() / "list", fs::copy_options::recursive);
        auto list = copy.path() / "list";
        if (c.prepare) c.prepare(list);
        test::FakeVdirFileOperations files;
        if (c.duringRead) files.afterRead = [&](std::string_view name) { c.duringRead(list, name); };
        // The same six files scan successfully in the test above, so a failure here comes from the
        // case's change.
        auto scan = VdirScan::read(list, ICAL_VTODO_COMPONENT, {}, files);
        EXPECT_FALSE(scan) << c.what;
    }
}

struct BatchFixture : ::testing::Test {
    TempDir folder;
    VdirScan scan;
    void SetUp() override {
        writeFile(folder / "a.ics", fixtures::floatingTodo);
        writeFile(folder / "b.ics", fixtures::completedDayTodo);
        auto read = VdirScan::read(folder.path(), ICAL_VTODO_COMPONENT);
        ASSERT_TRUE(read);
        scan = std::move(*read);
    }
    // Builds one batch with all three kinds of change from the stored scan, not from the disk. Its
    // stamps and bytes are therefore those from SetUp, and an edit made since then is noticed at
    // commit. Indexes 0 and 1 are a.ics and b.ics because the scan keeps name order.
    VdirBatch batch() {
        VdirBatch made(folder.path());
        const auto& a = scan.files[0];
        const auto& b = scan.files[1];
        made.replace(a.name, a.stamp, a.bytes, "A2");
        made.create("new.ics", "N");
        made.remove(b.name, b.stamp, b.bytes);
        return made;
    }
};

TEST_F(BatchFixture, CommitWritesCreatesAndDeletes) {
    auto listing = batch().commit();
    ASSERT_TRUE(listing);
    EXPECT_EQ(test::readFile(folder / "a.ics"), "A2");
    EXPECT_EQ(test::readFile(folder / "new.ics"), "N");
    EXPECT_FALSE(fs::exists(folder / "b.ics"));
    // The listing that commit returns must equal a fresh one, so a caller can go on from it
    // without listing the folder again.
    EXPECT_EQ(*listing, *VdirListing::of(folder.path()));
}

TEST_F(BatchFixture, APeersEditSinceTheScanStopsTheWholeCommit) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> peer;
    };
    const std::vector<Case> cases = {
        {"the file to replace was rewritten", [](const fs::path& f) { writeFile(f / "a.ics", "peer"); }},
        {"the file to delete was rewritten", [](const fs::path& f) { writeFile(f / "b.ics", "peer!"); }},
        {"the file to replace was deleted", [](const fs::path& f) { fs::remove(f / "a.ics"); }},
        {"the new name was taken", [](const fs::path& f) { writeFile(f / "new.ics", "peer"); }},
    };
    for (const auto& c : cases) {
        // SetUp is called by hand so that every round has new files and a scan that predates the
        // peer's edit.
        SetUp();
        c.peer(folder.path());
        // Taken after the peer's edit and before the commit: equality afterwards means that the
        // peer's change survived and that none of the batch's other changes was applied.
        auto before = *VdirListing::of(folder.path());
        auto result = batch().commit();
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().kind, VdirCommitError::Kind::conflict) << c.what;
        EXPECT_EQ(*VdirListing::of(folder.path()), before) << c.what;
        // The folder is emptied because SetUp rewrites only a.ics and b.ics. A new.ics left by a
        // peer would cause a conflict in a later round for the wrong reason.
        fs::remove_all(folder.path());
        fs::create_directories(folder.path());
    }
}

TEST_F(BatchFixture, AFailureMidwayTakesBackWhatWasPlaced) {
    for (int failAt : {0, 1}) {  // the first write; the second, after the replace landed
        SetUp();
        auto beforeA = test::readFile(folder / "a.ics");
        test::FakeVdirFileOperations files;
        // With 0 nothing has been placed when the failure comes. With 1 the new text of a.ics is
        // already on disk and has to be put back when writing new.ics fails.
        files.writesBeforeFailure = failAt;
        auto result = batch().commit(files);
        ASSERT_FALSE(result);
        // A failed operation is reported apart from a conflict, so the caller can tell a disk
        // error from a peer's edit.
        EXPECT_EQ(result.error().kind, VdirCommitError::Kind::failed);
        EXPECT_EQ(test::readFile(folder / "a.ics"), beforeA);
        EXPECT_FALSE(fs::exists(folder / "new.ics"));
        EXPECT_TRUE(fs::exists(folder / "b.ics"));
    }
    // No clearing is needed between these rounds: SetUp restores a.ics and b.ics, and new.ics was
    // just checked to be absent.
    SetUp();
    test::FakeVdirFileOperations files;
    // Now both writes can succeed and the delete of b.ics fails, so the replaced file and the
    // created one must both be undone.
    files.removesBeforeFailure = 0;
    ASSERT_FALSE(batch().commit(files));
    EXPECT_EQ(test::readFile(folder / "a.ics"), fixtures::floatingTodo);
    EXPECT_FALSE(fs::exists(folder / "new.ics"));
}

}  // namespace
}  // namespace brimlet
