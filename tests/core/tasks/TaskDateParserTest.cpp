/*
 * Fixes what is read from a typed task line: a title, a planned day, a reminder, a deadline and a
 * repeat rule. Whole lines go through parse and are compared row by row in expectLines, while
 * later tests call the day, time, number and title helpers directly. The current time and the
 * calendar are passed in, because the same words give other dates in another zone or week layout.
 * Words understood as a date leave the title; words that cannot be read stay in it.
 */
#include "core/tasks/TaskDateParser.h"

#include <gtest/gtest.h>

#include "core/text/DateFormat.h"
#include "core/text/Text.h"

namespace brimlet {
namespace {

// Wednesday 12 March 2025, 10:00; weeks start on Monday, Saturday-Sunday weekend.
const Calendar kLondon("Europe/London", "en_GB");

Date local(const Calendar& calendar, int y, int mo, int d, int h = 0, int mi = 0) {
    return calendar.date(y, mo, d, h, mi).value();
}

// A missing date becomes "-", so one string comparison checks both presence and value. Formatting
// in the given calendar makes a local midnight read 00:00.
std::string show(const Calendar& calendar, std::optional<Date> date) {
    return date ? DateFormat::fromPattern("EEE d MMM yyyy HH:mm", calendar).format(*date) : "-";
}

// Expected dates are written as show prints them, with "-" for none; an empty rule means no
// repeat.
struct Line {
    const char* text;
    const char* title;
    const char* day;
    const char* remindAt;
    const char* deadline;
    std::optional<TaskRepeat> rule;
};

void expectLines(const std::vector<Line>& lines, Date now, const Calendar& calendar) {
    for (const Line& line : lines) {
        ParsedTaskInput parsed = TaskDateParser::parse(line.text, now, calendar);
        EXPECT_EQ(parsed.title, line.title) << line.text;
        EXPECT_EQ(show(calendar, parsed.day), line.day) << line.text;
        EXPECT_EQ(show(calendar, parsed.remindAt), line.remindAt) << line.text;
        EXPECT_EQ(show(calendar, parsed.deadline), line.deadline) << line.text;
        EXPECT_EQ(parsed.repeatRule, line.rule) << line.text;
    }
}

// Case is ignored in matching but kept in the title, as in "Call MIRA". Runs of spaces shrink to
// one even when no date is found, and a separator left hanging, like the dash in "eggs - today",
// goes too.
TEST(TaskDateParser, WorkedExamples) {
    // At 10:00 "at 5pm" is still today, while "at 9am", "by 9am" and the weekday rule at 9:30 have
    // passed and move to Thursday. A repeat without a day or time starts today.
    const Date now = local(kLondon, 2025, 3, 12, 10);
    // "by" and "due" set the deadline, at 23:59 if no time is given. Of two times the last wins,
    // so "at 10:30 then" stays in the title. "in 5 minutes" beats "tomorrow", which stays as well.
    // A line holding nothing but a date phrase sets no dates, since no title would be left.
    // "tonight" means 20:00 unless a time is typed.
    expectLines(
        {
            {"call Mira tomorrow at 5pm", "call Mira", "Thu 13 Mar 2025 00:00", "Thu 13 Mar 2025 17:00", "-", {}},
            {"call Mira at 5pm", "call Mira", "Wed 12 Mar 2025 00:00", "Wed 12 Mar 2025 17:00", "-", {}},
            {"call Mira at 9am", "call Mira", "Thu 13 Mar 2025 00:00", "Thu 13 Mar 2025 09:00", "-", {}},
            {"pay rent every month by friday", "pay rent", "Wed 12 Mar 2025 00:00", "-", "Fri 14 Mar 2025 23:59",
             TaskRepeat::monthly},
            {"pay rent every month by fri", "pay rent by fri", "Wed 12 Mar 2025 00:00", "-", "-", TaskRepeat::monthly},
            {"water plants every monday", "water plants", "Mon 17 Mar 2025 00:00", "-", "-", TaskRepeat::weekly},
            {"stand-up every weekday at 9:30", "stand-up", "Thu 13 Mar 2025 00:00", "Thu 13 Mar 2025 09:30", "-",
             TaskRepeat::weekdays},
            {"report due tomorrow 5pm", "report", "-", "-", "Thu 13 Mar 2025 17:00", {}},
            {"submit report by 9am", "submit report", "-", "-", "Thu 13 Mar 2025 09:00", {}},
            {"book flights in 2 weeks", "book flights", "Wed 26 Mar 2025 00:00", "-", "-", {}},
            {"renew lease in 2 months", "renew lease", "Mon 12 May 2025 00:00", "-", "-", {}},
            {"stretch in half an hour", "stretch", "Wed 12 Mar 2025 00:00", "Wed 12 Mar 2025 10:30", "-", {}},
            {"dinner tonight", "dinner", "Wed 12 Mar 2025 00:00", "Wed 12 Mar 2025 20:00", "-", {}},
            {"dinner tonight at 7:15", "dinner", "Wed 12 Mar 2025 00:00", "Wed 12 Mar 2025 07:15", "-", {}},
            {"renew passport march 3rd", "renew passport", "Tue 3 Mar 2026 00:00", "-", "-", {}},
            {"meet at 10:30 then 5pm", "meet at 10:30 then", "Wed 12 Mar 2025 00:00", "Wed 12 Mar 2025 17:00", "-", {}},
            {"buy milk, eggs - today", "buy milk, eggs", "Wed 12 Mar 2025 00:00", "-", "-", {}},
            {"tomorrow", "tomorrow", "-", "-", "-", {}},
            {"every day", "every day", "-", "-", "-", {}},
            // Further cases.
            {"call Mira in 5 minutes tomorrow",
             "call Mira tomorrow",
             "Wed 12 Mar 2025 00:00",
             "Wed 12 Mar 2025 10:05",
             "-",
             {}},
            {"call @ 9", "call @ 9", "-", "-", "-", {}},
            {"x friday", "x", "Fri 14 Mar 2025 00:00", "-", "-", {}},
            {"x next month", "x", "Tue 1 Apr 2025 00:00", "-", "-", {}},
            {"pay tax due feb 30", "pay tax due feb 30", "-", "-", "-", {}},
            {"buy milk weekly", "buy milk", "Wed 12 Mar 2025 00:00", "-", "-", TaskRepeat::weekly},
            {"Call MIRA Tomorrow AT 5PM", "Call MIRA", "Thu 13 Mar 2025 00:00", "Thu 13 Mar 2025 17:00", "-", {}},
            {"ship it by friday at 3", "ship it", "-", "-", "Fri 14 Mar 2025 15:00", {}},
            {"café avec Zoë  demain", "café avec Zoë demain", "-", "-", "-", {}},
            {"\U0001F382 cake for Ana on sat at noon",
             "\U0001F382 cake for Ana",
             "Sat 15 Mar 2025 00:00",
             "Sat 15 Mar 2025 12:00",
             "-",
             {}},
        },
        now, kLondon);
}

TEST(TaskDateParser, WeekdayRuleOnAWeekendAndExactNow) {
    // The rule without a time skips the weekend, from Saturday the 15th to Monday the 17th.
    expectLines(
        {
            {"standup every weekday", "standup", "Mon 17 Mar 2025 00:00", "-", "-", TaskRepeat::weekdays},
            {"standup every weekday at 9", "standup", "Sun 16 Mar 2025 00:00", "Sun 16 Mar 2025 09:00", "-",
             TaskRepeat::weekdays},
            // A reminder exactly at now moves to the next day; a deadline exactly at now stays.
            {"call at 10am", "call", "Sun 16 Mar 2025 00:00", "Sun 16 Mar 2025 10:00", "-", {}},
            {"submit by 10am", "submit", "-", "-", "Sat 15 Mar 2025 10:00", {}},
        },
        local(kLondon, 2025, 3, 15, 10), kLondon);
    // The real clock does no harm here, as neither answer depends on the date.
    EXPECT_FALSE(TaskDateParser::parse("buy milk", Date::now(), kLondon).hasDates());
    EXPECT_TRUE(TaskDateParser::parse("buy milk weekly", Date::now(), kLondon).hasDates());
}

TEST(TaskDateParser, LinesAroundADaylightSavingChange) {
    // Saturday 29 March 2025 10:00 in Berlin; at 02:00 the next night clocks jump to 03:00.
    const Calendar berlin("Europe/Berlin", "en_GB");
    // Hours are counted as elapsed time, days on the calendar: 24 hours after Saturday 10:00 is
    // Sunday 11:00, but "in 2 days" is Monday's midnight. Times inside the skipped hour move to
    // its end, so both 2:00 and 2:30 become 3:00, not 3:30.
    expectLines(
        {
            {"call Mira tomorrow at 5pm", "call Mira", "Sun 30 Mar 2025 00:00", "Sun 30 Mar 2025 17:00", "-", {}},
            {"call Mira at 9am", "call Mira", "Sun 30 Mar 2025 00:00", "Sun 30 Mar 2025 09:00", "-", {}},
            {"water plants at 2:30", "water plants", "Sun 30 Mar 2025 00:00", "Sun 30 Mar 2025 03:00", "-", {}},
            {"report due tomorrow 2am", "report", "-", "-", "Sun 30 Mar 2025 03:00", {}},
            {"book flights in 2 days", "book flights", "Mon 31 Mar 2025 00:00", "-", "-", {}},
            {"call back in 24 hours", "call back", "Sun 30 Mar 2025 00:00", "Sun 30 Mar 2025 11:00", "-", {}},
            {"dinner tonight", "dinner", "Sat 29 Mar 2025 00:00", "Sat 29 Mar 2025 20:00", "-", {}},
            {"run every day", "run", "Sat 29 Mar 2025 00:00", "-", "-", TaskRepeat::daily},
        },
        local(berlin, 2025, 3, 29, 10), berlin);
    // The planned day is the zone's midnight: 23:00 UTC before the change, 22:00 UTC after.
    auto parsed = TaskDateParser::parse("x day after tomorrow", local(berlin, 2025, 3, 29, 10), berlin);
    EXPECT_EQ(parsed.day->secondsSince1970(), local(berlin, 2025, 3, 31).secondsSince1970());
    // Midnight on 31 March is 22:00 UTC on the 30th, hence the remainder 79200.
    EXPECT_EQ(static_cast<int64_t>(parsed.day->secondsSince1970()) % 86400, 22 * 3600);
}

TEST(TaskDateParser, UnreadableOrOverflowingNumbersAreNotDates) {
    const Date now = local(kLondon, 2025, 3, 12, 10);
    // Each refused line must come back whole as the title. Twenty nines do not fit in 64 bits;
    // 900000000 does fit in 32, but as weeks it makes 6300000000 days, which does not. The "3
    // days" row shows that the same wording works with a usable number.
    expectLines(
        {
            {"rest in 99999999999999999999 days", "rest in 99999999999999999999 days", "-", "-", "-", {}},
            {"rest in 99999999999999999999 minutes", "rest in 99999999999999999999 minutes", "-", "-", "-", {}},
            {"rest in 5000000 days", "rest in 5000000 days", "-", "-", "-", {}},
            {"rest in 900000000 weeks", "rest in 900000000 weeks", "-", "-", "-", {}},
            {"rest in 3 days", "rest", "Sat 15 Mar 2025 00:00", "-", "-", {}},
            // Digits of other scripts match \d but cannot be read.
            {"call at \u0663pm", "call at \u0663pm", "-", "-", "-", {}},
            {"call at \u0663", "call at \u0663", "-", "-", "-", {}},
            {"call at \u0661\u0660:\u0663\u0660", "call at \u0661\u0660:\u0663\u0660", "-", "-", "-", {}},
            {"rest in \u0663 days", "rest in \u0663 days", "-", "-", "-", {}},
            {"renew march \u0663", "renew march \u0663", "-", "-", "-", {}},
        },
        now, kLondon);
    // Too large even for a double, so reading it as a floating-point number would not help either.
    std::string huge = "rest in " + std::string(5000, '9') + " hours";
    EXPECT_EQ(TaskDateParser::parse(huge, now, kLondon).title, huge);
}

TEST(TaskDateParser, DayPhrasesResolveFromToday) {
    const Date wednesday = local(kLondon, 2025, 3, 12);
    const Date saturday = local(kLondon, 2025, 3, 15);
    const Date sunday = local(kLondon, 2025, 3, 16);
    const Date december = local(kLondon, 2025, 12, 10);
    struct Case {
        const char16_t* phrase;
        Date today;
        const char* expected;
    };
    // A plain weekday or "weekend" may be today: "wednesday" on the 12th is the 12th. "next"
    // points into the following calendar week, which starts on Monday the 17th, so "next monday"
    // is the 17th but "next friday" the 21st. A month and day stay in this year unless already
    // past: "march 12" is today, "march 3rd" is in 2026. Days that do not exist, such as April 31,
    // give nothing.
    const Case cases[] = {
        {u"today", wednesday, "Wed 12 Mar 2025 00:00"},
        {u"on today", wednesday, "Wed 12 Mar 2025 00:00"},
        {u"tmr", wednesday, "Thu 13 Mar 2025 00:00"},
        {u"day after tomorrow", wednesday, "Fri 14 Mar 2025 00:00"},
        {u"weekend", wednesday, "Sat 15 Mar 2025 00:00"},
        {u"this weekend", saturday, "Sat 15 Mar 2025 00:00"},
        {u"weekend", sunday, "Sun 16 Mar 2025 00:00"},
        {u"next weekend", wednesday, "Sat 22 Mar 2025 00:00"},
        {u"next weekend", saturday, "Sat 22 Mar 2025 00:00"},
        {u"next week", wednesday, "Mon 17 Mar 2025 00:00"},
        {u"next week", sunday, "Mon 17 Mar 2025 00:00"},
        {u"next month", wednesday, "Tue 1 Apr 2025 00:00"},
        {u"next month", december, "Thu 1 Jan 2026 00:00"},
        {u"friday", wednesday, "Fri 14 Mar 2025 00:00"},
        {u"this friday", wednesday, "Fri 14 Mar 2025 00:00"},
        {u"on fri", wednesday, "Fri 14 Mar 2025 00:00"},
        {u"next friday", wednesday, "Fri 21 Mar 2025 00:00"},
        {u"next monday", wednesday, "Mon 17 Mar 2025 00:00"},
        {u"next wednesday", wednesday, "Wed 19 Mar 2025 00:00"},
        {u"wednesday", wednesday, "Wed 12 Mar 2025 00:00"},
        {u"next friday", saturday, "Fri 21 Mar 2025 00:00"},
        {u"march 20", wednesday, "Thu 20 Mar 2025 00:00"},
        {u"mar. 20", wednesday, "Thu 20 Mar 2025 00:00"},
        {u"20 march", wednesday, "Thu 20 Mar 2025 00:00"},
        {u"20th of march", wednesday, "Thu 20 Mar 2025 00:00"},
        {u"march 12", wednesday, "Wed 12 Mar 2025 00:00"},
        {u"march 3rd", wednesday, "Tue 3 Mar 2026 00:00"},
        {u"jan 5", wednesday, "Mon 5 Jan 2026 00:00"},
        {u"feb 29", wednesday, "-"},
        {u"feb 30", wednesday, "-"},
        {u"april 31", wednesday, "-"},
        {u"march 32", wednesday, "-"},
        {u"soon", wednesday, "-"},
    };
    for (const Case& c : cases) {
        auto resolved = TaskDateParser::resolveDay(c.phrase, c.today, kLondon);
        EXPECT_EQ(show(kLondon, resolved ? std::optional<Date>(resolved->day) : std::nullopt), c.expected)
            << Text::toUTF8(c.phrase);
    }
    // 29 February typed after that day of a leap year waits for the next leap year.
    auto leap = TaskDateParser::resolveDay(u"feb 29", local(kLondon, 2024, 3, 10), kLondon);
    ASSERT_TRUE(leap);
    EXPECT_EQ(show(kLondon, leap->day), "Tue 29 Feb 2028 00:00");

    auto tonight = TaskDateParser::resolveDay(u"tonight", wednesday, kLondon);
    ASSERT_TRUE(tonight);
    // The hour comes back beside the day, so a typed time can replace it.
    EXPECT_EQ(tonight->defaultTime, std::pair(20, 0));

    // The anchors demand a match of the whole phrase. That needs the pattern's alternatives to be
    // grouped, because in ^a|b$ each anchor holds for one alternative only.
    auto pattern = Regex::compile(u"^" + TaskDateParser::datePattern() + u"$", {.caseInsensitive = true});
    ASSERT_TRUE(pattern);
    // A short weekday name needs "on" before it, in line with "by fri" staying in the title above.
    EXPECT_FALSE(pattern->matches(u"fri"));
    EXPECT_TRUE(pattern->matches(u"on Fri"));
    EXPECT_TRUE(pattern->matches(u"3rd of September"));

    // In a Sunday-first week, "next friday" on a Saturday is still the coming Friday.
    const Calendar us("America/New_York", "en_US");
    auto resolved = TaskDateParser::resolveDay(u"next friday", local(us, 2025, 3, 15), us);
    EXPECT_EQ(show(us, resolved->day), "Fri 21 Mar 2025 00:00");
}

TEST(TaskDateParser, TimePhrases) {
    struct Case {
        const char16_t* text;
        std::optional<std::pair<int, int>> time;
    };
    // After "at", a bare hour up to 7 is taken as afternoon or evening and 8 stays in the morning,
    // while a time with minutes is read as written: "at 7" is 19:00 but 7:45 stays. 12am is hour 0
    // and 12pm hour 12. A number with neither "at" nor am/pm, as in "5 apples", is no time.
    const Case cases[] = {
        {u"5pm", std::pair(17, 0)},
        {u"5:30 p.m.", std::pair(17, 30)},
        {u"12am", std::pair(0, 0)},
        {u"12pm", std::pair(12, 0)},
        {u"13pm", std::nullopt},
        {u"at 7", std::pair(19, 0)},
        {u"at 8", std::pair(8, 0)},
        {u"at 12", std::pair(12, 0)},
        {u"at 24", std::nullopt},
        {u"17:05", std::pair(17, 5)},
        {u"7:45", std::pair(7, 45)},
        {u"noon", std::pair(12, 0)},
        {u"midnight", std::pair(0, 0)},
        {u"in the morning", std::pair(9, 0)},
        {u"this afternoon", std::pair(14, 0)},
        {u"evening", std::pair(18, 0)},
        {u"5 apples", std::nullopt},
        {u"10:30 then 5pm", std::pair(17, 0)},
        {u"@7pm", std::pair(19, 0)},
    };
    for (const Case& c : cases) {
        auto match = TaskDateParser::timeMatch(c.text);
        std::optional<std::pair<int, int>> got;
        if (match) got = std::pair(match->hour, match->minute);
        EXPECT_EQ(got, c.time) << Text::toUTF8(c.text);
    }

    const std::u16string deadline = u"by friday at 5pm";
    // With a start offset the time must follow directly. "by friday" is 9 units long, so the
    // search starts at the space after it.
    auto after = TaskDateParser::timeMatch(deadline, 9);
    ASSERT_TRUE(after);
    // Start 10 and length 6 cover "at 5pm", without the space at 9.
    EXPECT_EQ(after->range, (Regex::Range{10, 6}));
    EXPECT_EQ(after->hour, 17);
    EXPECT_FALSE(TaskDateParser::timeMatch(u"by friday, then call at 5pm", 9));
    // An offset beyond the text gives no match.
    EXPECT_FALSE(TaskDateParser::timeMatch(u"short", 99));
}

TEST(TaskDateParser, NumbersAndTitleTidying) {
    EXPECT_EQ(TaskDateParser::number(u"15"), 15);
    // The fraction is what turns "in half an hour" at 10:00 into 10:30.
    EXPECT_EQ(TaskDateParser::number(u"half an"), 0.5);
    EXPECT_EQ(TaskDateParser::number(u"ten"), 10);
    EXPECT_EQ(TaskDateParser::number(u"an"), 1);
    // An unknown word counts as one, but an unreadable digit gives nothing, so it is not mistaken
    // for 1.
    EXPECT_EQ(TaskDateParser::number(u"dozen"), 1);
    EXPECT_FALSE(TaskDateParser::number(u"\u0663"));
    EXPECT_EQ(TaskDateParser::cleanTitle(u"  - call   Mira at by \u2013 "), "call Mira");
    EXPECT_EQ(TaskDateParser::cleanTitle(u", : milk;-"), "milk");
    // "next" is dropped from the end like "at" and "by", as a word left over from a removed date.
    EXPECT_EQ(TaskDateParser::cleanTitle(u"line\none\tnext"), "line one");
    EXPECT_EQ(TaskDateParser::cleanTitle(u" at on "), "");
}

}  // namespace
}  // namespace brimlet
