/*
 * Reads a day, reminder, deadline and repeat rule out of typed task text and leaves the rest as
 * the title. parse() runs a fixed chain of stages over one working string: each finds a phrase by
 * regular expression, turns it into a date or rule and cuts it out, so later stages and the title
 * no longer see it. The order matters, as a deadline's day or time would otherwise be taken for
 * the planned day or the reminder. A phrase that cannot be resolved stays in the text. The
 * patterns and the code that reads their matches must be changed together.
 */
#include "core/tasks/TaskDateParser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/tasks/TaskRepeat.h"
#include "core/text/Text.h"

namespace brimlet::TaskDateParser {

namespace {

// Alternatives to be pasted inside a group. weekday() and monthNumber() later tell the names apart
// by their first three letters, so a name added here needs three letters of its own.
const std::u16string kFullWeekdays = u"monday|tuesday|wednesday|thursday|friday|saturday|sunday";
const std::u16string kShortWeekdays = u"mon|tues|tue|wed|thurs|thur|thu|fri|sat|sun";
const std::u16string kMonths =
    u"january|february|march|april|may|june|july|august|september|october|november|december|"
    u"jan|feb|mar|apr|jun|jul|aug|sept|sep|oct|nov|dec";

// A pattern that fails to compile gives nothing, and the searches then behave as if the phrase
// never occurred.
std::optional<Regex> compiled(const std::u16string& pattern) {
    auto regex = Regex::compile(std::u16string_view(pattern), {.caseInsensitive = true});
    if (!regex) return std::nullopt;
    return std::move(*regex);
}

// Group 0 holds the word after "every", group 1 a word that stands alone, such as "daily"; a match
// sets one of the two.
const std::optional<Regex>& repeatRegex() {
    static const std::optional<Regex> regex =
        compiled(u"\\b(?:every\\s+(day|weekday|week|month|year|" + kFullWeekdays + u"|" + kShortWeekdays +
                 u")|(daily|weekdays|weekly|monthly|yearly|annually))\\b");
    return regex;
}

// Group 0 is the day phrase without its lead word, which holds only while datePattern() has no
// capturing group of its own.
const std::optional<Regex>& deadlineRegex() {
    static const std::optional<Regex> regex =
        compiled(u"\\b(?:by|due(?:\\s+on|\\s+by)?|before|deadline)\\s+(" + datePattern() + u")\\b");
    return regex;
}

// The lookahead leaves the time itself unmatched, so the match ends where timeMatch() must begin:
// in "by 5pm" at offset 3.
const std::optional<Regex>& deadlineTimeRegex() {
    static const std::optional<Regex> regex = compiled(u"\\b(?:by|due|before)\\s+(?=\\d|noon|midnight)");
    return regex;
}

// No space is needed before the unit, as in "in 2h". The closing word boundary makes "in 2 months"
// reject the bare m and go on to months.
const std::optional<Regex>& relativeRegex() {
    static const std::optional<Regex> regex = compiled(
        u"\\bin\\s+(\\d+|an?|one|two|three|four|five|six|seven|eight|nine|ten|half an?)\\s*"
        u"(minutes?|mins?|m|hours?|hrs?|h|days?|d|weeks?|w|months?)\\b");
    return regex;
}

const std::optional<Regex>& dayRegex() {
    static const std::optional<Regex> regex = compiled(u"\\b" + datePattern() + u"\\b");
    return regex;
}

// The five time patterns, each in its free form and its anchored form.
const std::array<std::optional<Regex>, 10>& timeRegexes() {
    static const std::array<std::optional<Regex>, 10> regexes = [] {
        std::array<std::optional<Regex>, 10> out;
        for (size_t i = 0; i < 5; ++i) {
            // The lookahead stands in for a closing word boundary, which would fail between the
            // last dot of "p.m." and a space. The odd entries also take leading blanks, for a time
            // that must follow at a given offset.
            out[2 * i] = compiled(u"\\b" + timePatterns()[i] + u"(?!\\w)");
            out[2 * i + 1] = compiled(u"\\s*\\b" + timePatterns()[i] + u"(?!\\w)");
        }
        return out;
    }();
    return regexes;
}

std::optional<Regex::Match> firstMatch(const std::optional<Regex>& regex, std::u16string_view text) {
    if (!regex) return std::nullopt;
    return regex->firstMatch(text, 0, false);
}

std::u16string lower(std::u16string_view text) {
    return Text::lowercased(text);
}

std::vector<std::u16string> splitAtSpaces(std::u16string_view text) {
    std::vector<std::u16string> words;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u' ', start);
        if (end == std::u16string_view::npos) end = text.size();
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::u16string trimSpaces(std::u16string_view text) {
    return Text::trimmed(text, Text::TrimSet::whitespace);
}

std::u16string_view trimLetters(std::u16string_view text) {
    return Text::trimmedLetters(text);
}

// A small whole number as written with ASCII digits; nothing when unreadable.
std::optional<int> smallNumber(std::u16string_view digits) {
    auto value = Text::asciiInteger(digits);
    if (!value || *value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*value);
}

// An amount cut toward zero, when it fits the calendar's steps.
std::optional<int64_t> wholeAmount(double amount) {
    // Checked before the cast, as converting a double that does not fit is undefined. Half a week
    // arrives as 3.5 and becomes 3 days.
    if (!std::isfinite(amount)) return std::nullopt;
    double whole = std::trunc(amount);
    if (whole > std::numeric_limits<int32_t>::max() || whole < std::numeric_limits<int32_t>::min()) return std::nullopt;
    return static_cast<int64_t>(whole);
}

// A space takes the phrase's place so that the words around it do not fuse. Later offsets shift,
// so ranges found before this call are stale after it.
void removeRange(std::u16string& text, int32_t start, int32_t end) {
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), u" ");
}

// Accepted hour and minute of one time pattern's match.
std::optional<std::pair<int, int>> readTime(size_t pattern, const Regex::Match& match) {
    auto group = [&](size_t i) -> const std::optional<std::u16string>& { return match.groups[i]; };
    // The cases follow the order of timePatterns(), and the group numbers are those of the
    // matching pattern.
    switch (pattern) {
        case 0: {
            int h = group(0) ? smallNumber(*group(0)).value_or(0) : 0;
            std::optional<int> m = group(1) ? smallNumber(*group(1)) : std::optional<int>(0);
            if (!m || h == 0 || h >= 13 || *m > 59) return std::nullopt;
            bool pm = group(2) && !group(2)->empty() && (group(2)->front() == u'p' || group(2)->front() == u'P');
            // 12am is hour 0 and 12pm hour 12; 5pm becomes 17.
            int hour = pm ? (h == 12 ? 12 : h + 12) : (h == 12 ? 0 : h);
            return std::pair(hour, *m);
        }
        case 1: {
            auto h = group(0) ? smallNumber(*group(0)) : std::nullopt;
            auto m = group(1) ? smallNumber(*group(1)) : std::nullopt;
            if (!h || !m) return std::nullopt;
            return std::pair(*h, *m);
        }
        case 2: {
            auto h = group(0) ? smallNumber(*group(0)) : std::nullopt;
            if (!h || *h > 23) return std::nullopt;
            // Without am or pm, 1 to 7 are taken as afternoon: "at 5" is 17:00, "at 8" stays 8:00.
            return std::pair(*h >= 1 && *h <= 7 ? *h + 12 : *h, 0);
        }
        case 3:
            return lower(group(0).value_or(u"")) == u"noon" ? std::pair(12, 0) : std::pair(0, 0);
        case 4: {
            std::u16string word = lower(group(0).value_or(u""));
            if (word == u"morning") return std::pair(9, 0);
            if (word == u"afternoon") return std::pair(14, 0);
            return std::pair(18, 0);
        }
    }
    return std::nullopt;
}

}  // namespace

// Short weekday names need next, this or on before them, so "sat" or "sun" in a title is not read
// as a day. The groups here capture nothing, which keeps the group numbers of a pattern that
// embeds this one.
const std::u16string& datePattern() {
    static const std::u16string pattern =
        u"(?:on\\s+)?(?:day after tomorrow|today|tonight|tomorrow|tmrw|tmr|this weekend|next weekend|weekend|next "
        u"week|next month" +
        std::u16string(u"|(?:(?:next|this)\\s+)?(?:") + kFullWeekdays + u")|(?:next|this|on)\\s+(?:" + kShortWeekdays +
        u")" + u"|(?:" + kMonths + u")\\.?\\s+\\d{1,2}(?:st|nd|rd|th)?|\\d{1,2}(?:st|nd|rd|th)?\\s+(?:of\\s+)?(?:" +
        kMonths + u"))";
    return pattern;
}

// The order counts, since timeMatch() takes the first form that fits: "at 5pm" must be read with
// its pm before the bare "at 5" form is tried. That third form refuses a following digit or colon,
// so it cannot take part of "at 12:75".
const std::array<std::u16string, 5>& timePatterns() {
    static const std::array<std::u16string, 5> patterns = {
        u"(?:at\\s+|@\\s*)?(\\d{1,2})(?::(\\d{2}))?\\s*(am|pm|a\\.m\\.|p\\.m\\.)",
        u"(?:at\\s+|@\\s*)?([01]?\\d|2[0-3]):([0-5]\\d)",
        u"(?:at\\s+|@\\s*)(\\d{1,2})(?![\\d:])",
        u"(?:at\\s+)?(noon|midnight)",
        u"(?:in the\\s+|this\\s+)?(morning|afternoon|evening)",
    };
    return patterns;
}

// Counts from Sunday as 1 to Saturday as 7. Just three letters are compared, so "thurs" gives 5,
// but "month" would give 2 for Monday; callers must deal with month phrases first.
std::optional<int> weekday(std::u16string_view name) {
    static const std::u16string_view names[] = {u"sun", u"mon", u"tue", u"wed", u"thu", u"fri", u"sat"};
    std::u16string prefix = lower(name).substr(0, 3);
    for (int i = 0; i < 7; ++i)
        if (prefix == names[i]) return i + 1;
    return std::nullopt;
}

std::optional<int> monthNumber(std::u16string_view name) {
    static const std::u16string_view names[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                                u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
    std::u16string prefix = lower(name).substr(0, 3);
    for (int i = 0; i < 12; ++i)
        if (prefix == names[i]) return i + 1;
    return std::nullopt;
}

// Between 0 and 6 days ahead, the day itself included. From Thursday (5) to Monday (2) the
// remainder is -3, and adding 7 gives 4 days.
Date upcoming(int weekdayNumber, Date from, const Calendar& calendar) {
    int current = calendar.weekday(from);
    int ahead = ((weekdayNumber - current) % 7 + 7) % 7;
    return calendar.addingDays(ahead, calendar.startOfDay(from)).value_or(from);
}

// The date t must be a start of day: it is returned as it is for "today" and compared with other
// starts of day below. The second part of the result is a time the phrase itself implies, as for
// "tonight".
std::optional<DayResult> resolveDay(std::u16string_view phrase, Date t, const Calendar& calendar) {
    std::u16string text = trimSpaces(lower(phrase));
    if (text.starts_with(u"on ")) text = trimSpaces(std::u16string_view(text).substr(3));

    auto plusDays = [&](int64_t n, Date d) { return calendar.addingDays(n, d).value_or(d); };
    if (text == u"today") return DayResult{t, std::nullopt};
    if (text == u"tonight") return DayResult{t, std::pair(20, 0)};
    if (text == u"tomorrow" || text == u"tmrw" || text == u"tmr") return DayResult{plusDays(1, t), std::nullopt};
    if (text == u"day after tomorrow") return DayResult{plusDays(2, t), std::nullopt};
    if (text == u"weekend" || text == u"this weekend")
        return DayResult{calendar.isWeekend(t) ? t : upcoming(7, t, calendar), std::nullopt};
    if (text == u"next weekend") {
        // Counting starts tomorrow so that a Saturday does not find itself. On a Wednesday,
        // saturday is 3 days off and the answer 10; on a Saturday the answer is 7.
        Date saturday = upcoming(7, plusDays(1, t), calendar);
        return DayResult{calendar.isWeekend(t) ? saturday : plusDays(7, saturday), std::nullopt};
    }
    // Monday, looked for from tomorrow on: said on a Monday, it is 7 days away.
    if (text == u"next week") return DayResult{upcoming(2, plusDays(1, t), calendar), std::nullopt};
    if (text == u"next month") {
        auto parts = calendar.components(t);
        if (auto first = calendar.date(parts.year, parts.month + 1, 1)) return DayResult{*first, std::nullopt};
        return DayResult{plusDays(30, t), std::nullopt};
    }

    std::vector<std::u16string> words = splitAtSpaces(text);
    if (!words.empty()) {
        if (auto w = weekday(words.back())) {
            Date c = upcoming(*w, t, calendar);
            if (words.front() != u"next") return DayResult{c, std::nullopt};
            // With "next", today is skipped and, where the calendar gives the week's bounds, so is
            // the rest of the current week. In a week starting on Monday, "next friday" said on
            // Wednesday finds Friday 2 days off and adds 7 to make 9; "next monday" said on
            // Saturday already lies in the coming week and stays 2 days off.
            Date b = c == t ? plusDays(7, c) : c;
            auto weekStart = calendar.startOfWeek(t);
            auto weekEnd = weekStart ? calendar.addingDays(7, *weekStart) : std::nullopt;
            if (weekStart && weekEnd && b >= *weekStart && b < *weekEnd) return DayResult{plusDays(7, b), std::nullopt};
            return DayResult{b, std::nullopt};
        }
    }

    // Month and day, in either order.
    std::u16string compact;
    // "3rd of jan." is brought down to "3rd jan", so that exactly two pieces remain.
    for (char16_t c : text)
        if (c != u'.') compact.push_back(c);
    for (size_t at = compact.find(u" of "); at != std::u16string::npos; at = compact.find(u" of ", at + 1))
        compact.replace(at, 4, u" ");
    std::vector<std::u16string> pieces = splitAtSpaces(compact);
    if (pieces.size() != 2) return std::nullopt;
    bool dayFirst = Text::asciiInteger(trimLetters(pieces[0])).has_value();
    const std::u16string& monthPiece = dayFirst ? pieces[1] : pieces[0];
    const std::u16string& dayPiece = dayFirst ? pieces[0] : pieces[1];
    auto month = monthNumber(monthPiece);
    auto day = smallNumber(trimLetters(dayPiece));
    if (!month || !day || *day < 1 || *day > 31) return std::nullopt;

    int year = calendar.components(t).year;
    auto build = [&](int y) -> std::optional<Date> {
        auto date = calendar.date(y, *month, *day);
        // Should the calendar roll 31 April over to 1 May, the day no longer matches and the
        // phrase is refused.
        if (!date || calendar.components(*date).day != *day) return std::nullopt;
        return date;
    };
    auto date = build(year);
    if (!date) return std::nullopt;
    // A day before t moves to a coming year: on 10 March, "3 march" is next year's and "10 march"
    // is today.
    if (*date < t) {
        // The next year that has the day (29 February waits for a leap year).
        for (int ahead = 1; ahead <= 8; ++ahead) {
            if (auto later = build(year + ahead)) {
                date = later;
                break;
            }
        }
    }
    return DayResult{*date, std::nullopt};
}

// With after set, the time must begin at that offset, blanks aside. Without it each pattern
// searches the whole text before the next is tried, so a later "5pm" beats an earlier "morning".
std::optional<TimeMatch> timeMatch(std::u16string_view text, std::optional<int32_t> after) {
    if (after && (*after < 0 || static_cast<size_t>(*after) > text.size())) return std::nullopt;
    const auto& regexes = timeRegexes();
    for (size_t i = 0; i < 5; ++i) {
        const std::optional<Regex>& regex = regexes[2 * i + (after ? 1 : 0)];
        if (!regex) continue;
        auto match = after ? regex->firstMatch(text, *after, true) : regex->firstMatch(text, 0, false);
        if (!match) continue;
        auto time = readTime(i, *match);
        // A match with an impossible time, such as "13pm", hands over to the next pattern.
        if (!time) continue;
        Regex::Range range = match->range;
        // The anchored forms take in the blanks before the time; the range returned starts at the
        // time itself.
        while (range.length > 0 && text[static_cast<size_t>(range.location)] == u' ') {
            ++range.location;
            --range.length;
        }
        return TimeMatch{range, time->first, time->second};
    }
    return std::nullopt;
}

// Nothing comes back only for digits that cannot be read or overflow. A word missing from the
// table counts as 1, and "half an" is 0.5.
std::optional<double> number(std::u16string_view word) {
    if (!word.empty() && Text::isDecimalDigit(word.front())) {
        std::string ascii;
        for (char16_t c : word) {
            if (c < u'0' || c > u'9') return std::nullopt;  // digits of another script
            ascii.push_back(static_cast<char>(c));
        }
        double value = 0;
        auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    }
    std::u16string lowered = lower(word);
    if (lowered.starts_with(u"half")) return 0.5;
    static const std::pair<std::u16string_view, double> words[] = {
        {u"a", 1},    {u"an", 1},  {u"one", 1},   {u"two", 2},   {u"three", 3}, {u"four", 4},
        {u"five", 5}, {u"six", 6}, {u"seven", 7}, {u"eight", 8}, {u"nine", 9},  {u"ten", 10},
    };
    for (const auto& [name, value] : words)
        if (lowered == name) return value;
    return 1;
}

// Taking "tomorrow" out of "Pay rent for tomorrow" leaves a loose "for", which goes too. Words are
// dropped from the end until one is not in the list; at the front just punctuation goes, since a
// title may well begin with "On" or "Next". The result can be empty.
std::string cleanTitle(std::u16string_view text) {
    std::vector<std::u16string> words = Text::words(text);

    static const std::u16string_view trailing[] = {u"at",  u"on",   u"by",     u"due",   u"in",
                                                   u"for", u"this", u"next",   u"every", u"from",
                                                   u"@",   u"-",    u"\u2013", u",",     u":"};
    auto isTrailing = [&](const std::u16string& word) {
        std::u16string lowered = lower(word);
        for (auto t : trailing)
            if (lowered == t) return true;
        return false;
    };
    while (!words.empty() && isTrailing(words.back())) words.pop_back();
    size_t first = 0;
    while (first < words.size() &&
           (words[first] == u"-" || words[first] == u"\u2013" || words[first] == u"," || words[first] == u":"))
        ++first;

    std::u16string joined;
    for (size_t i = first; i < words.size(); ++i) {
        if (!joined.empty()) joined.push_back(u' ');
        joined += words[i];
    }
    // Catches punctuation attached to the last word, as in "rent:", which the word list above does
    // not match.
    while (!joined.empty() &&
           (joined.back() == u',' || joined.back() == u':' || joined.back() == u';' || joined.back() == u'-'))
        joined.pop_back();
    return Text::toUTF8(trimSpaces(joined));
}

ParsedTaskInput parse(std::string_view input, Date now, const Calendar& calendar) {
    std::u16string work = Text::toUTF16(input);
    const Date today = calendar.startOfDay(now);
    std::optional<TaskRepeat> rule;
    std::optional<Date> candidate;
    std::optional<Date> remindAt;
    std::optional<Date> deadline;
    std::optional<std::pair<int, int>> defaultTime;
    std::optional<std::pair<int, int>> explicitTime;

    // 1. Repeat rule.
    if (auto match = firstMatch(repeatRegex(), work)) {
        std::u16string word = lower(match->groups[0] ? *match->groups[0] : match->groups[1].value_or(u""));
        if (word == u"day" || word == u"daily")
            rule = TaskRepeat::daily;
        else if (word == u"weekday" || word == u"weekdays")
            rule = TaskRepeat::weekdays;
        else if (word == u"week" || word == u"weekly")
            rule = TaskRepeat::weekly;
        else if (word == u"month" || word == u"monthly")
            rule = TaskRepeat::monthly;
        else if (word == u"year" || word == u"yearly" || word == u"annually")
            rule = TaskRepeat::yearly;
        else {
            // What is left is a weekday name: "every friday" repeats weekly from the coming
            // Friday, today included.
            rule = TaskRepeat::weekly;
            if (auto w = weekday(word)) candidate = upcoming(*w, today, calendar);
        }
        removeRange(work, match->range.location, match->range.end());
    }

    // 2. Deadline: a day phrase with an optional time, else a time alone.
    if (auto match = firstMatch(deadlineRegex(), work)) {
        // A day that does not exist, as in "by 31 april", leaves the phrase in the text for the
        // title.
        if (auto resolved = resolveDay(match->groups[0].value_or(u""), today, calendar)) {
            Date endOfDay = calendar.settingTime(23, 59, 0, resolved->day).value_or(resolved->day);
            deadline = endOfDay;
            int32_t end = match->range.end();
            // A time belongs to the deadline if it comes right after the day: "by friday at 5pm"
            // is 17:00 that Friday. One elsewhere is left for the reminder.
            if (auto time = timeMatch(work, end)) {
                deadline = calendar.settingTime(time->hour, time->minute, 0, resolved->day).value_or(endOfDay);
                end = time->range.end();
            }
            removeRange(work, match->range.location, end);
        }
    } else if (auto timeOnly = firstMatch(deadlineTimeRegex(), work)) {
        // A bare hour is not enough: "by 5" fits none of the time patterns and stays in the title.
        if (auto time = timeMatch(work, timeOnly->range.end())) {
            Date moment = calendar.settingTime(time->hour, time->minute, 0, today).value_or(now);
            // "by 5pm" typed at 18:00 means tomorrow.
            if (moment < now) moment = calendar.addingDays(1, moment).value_or(moment);
            deadline = moment;
            removeRange(work, timeOnly->range.location, time->range.end());
        }
    }

    // 3. Relative time ("in 2 weeks", "in half an hour"). An amount that
    // cannot be read or gives no representable date leaves the phrase alone.
    if (auto match = firstMatch(relativeRegex(), work)) {
        auto amount = number(lower(match->groups[0].value_or(u"1")));
        std::u16string unit = lower(match->groups[1].value_or(u""));
        std::optional<Date> day;
        std::optional<Date> reminder;
        if (amount && !unit.empty()) {
            auto afterSeconds = [&](double seconds) -> std::optional<Date> {
                double total = now.secondsSince1970() + *amount * seconds;
                // The sum is tried out before now.adding(), so an amount too large for a Date
                // gives nothing.
                if (!Date::fromSecondsSince1970Checked(total)) return std::nullopt;
                return now.adding(*amount * seconds);
            };
            auto whole = [&](double factor) { return wholeAmount(*amount * factor); };
            switch (unit.front()) {
                case u'm':
                    // Months and minutes share their first letter; "m" alone is minutes.
                    if (unit.starts_with(u"mo")) {
                        if (auto n = whole(1)) day = calendar.addingMonths(*n, today);
                    } else {
                        reminder = afterSeconds(60);
                    }
                    break;
                case u'h':
                    reminder = afterSeconds(3600);
                    break;
                case u'd':
                    if (auto n = whole(1)) day = calendar.addingDays(*n, today);
                    break;
                case u'w':
                    if (auto n = whole(7)) day = calendar.addingDays(*n, today);
                    break;
                default:
                    break;
            }
        }
        if (reminder) {
            remindAt = reminder;
            // "in 3 hours" typed at 22:30 falls at 1:30, so the planned day is tomorrow.
            candidate = calendar.startOfDay(*reminder);
        } else if (day) {
            candidate = day;
        }
        if (reminder || day) removeRange(work, match->range.location, match->range.end());
    }

    // 4. Day phrase.
    if (!candidate) {
        // Not reached when a weekday repeat or a relative phrase has set the day; a further day
        // phrase then stays in the title.
        if (auto match = firstMatch(dayRegex(), work)) {
            if (auto resolved = resolveDay(match->text, today, calendar)) {
                candidate = resolved->day;
                defaultTime = resolved->defaultTime;
                removeRange(work, match->range.location, match->range.end());
            }
        }
    }

    // 5. Time.
    if (!remindAt) {
        if (auto time = timeMatch(work)) {
            explicitTime = std::pair(time->hour, time->minute);
            removeRange(work, time->range.location, time->range.end());
        }
    }

    // 6. Reminder from the time, on the day or the next time it comes.
    if (!remindAt && (explicitTime || defaultTime)) {
        // A time written out beats the one implied by the phrase: "tonight at 9pm" is 21:00, not
        // 20:00.
        auto [hour, minute] = explicitTime ? *explicitTime : *defaultTime;
        Date base = candidate.value_or(today);
        Date reminder = calendar.settingTime(hour, minute, 0, base).value_or(now);
        // Without a named day, a time already reached moves to tomorrow. With one it stands, so
        // "today at 8am" typed at noon gives a reminder in the past.
        if (!candidate && reminder <= now) reminder = calendar.addingDays(1, reminder).value_or(reminder);
        remindAt = reminder;
        candidate = calendar.startOfDay(reminder);
    }

    // 7. A repeating task starts today, or on the next working day.
    if (rule && !candidate) {
        candidate =
            (*rule == TaskRepeat::weekdays && calendar.isWeekend(today)) ? nextDate(*rule, today, calendar) : today;
    }

    // 8-9. The day, and the title; text made only of phrases is its own title.
    ParsedTaskInput result;
    result.title = cleanTitle(work);
    if (result.title.empty()) {
        // "tomorrow" typed alone becomes a task titled "tomorrow" with no dates, as the other
        // fields are filled in further down.
        result.title = Text::trimmed(input, Text::TrimSet::whitespaceAndNewlines);
        return result;
    }
    // A deadline alone sets no planned day; the day stays empty unless a stage above gave a
    // candidate.
    if (candidate) result.day = calendar.startOfDay(*candidate);
    result.remindAt = remindAt;
    result.deadline = deadline;
    result.repeatRule = rule;
    return result;
}

}  // namespace brimlet::TaskDateParser
