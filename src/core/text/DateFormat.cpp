/*
 * Builds ICU date formatters for a calendar's locale and zone and formats dates with them.
 * Templates, fixed patterns and the short time each end up as a pattern string that goes through
 * one helper, which sets spaces, locale and zone alike. The relative form has no such pattern, so
 * it fills its Impl itself. Copies of a DateFormat share one Impl, whose lock lets one thread at a
 * time use the formatter.
 */
#include "core/text/DateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/udisplaycontext.h>

#include <mutex>

#include "core/text/Text.h"

namespace brimlet {

struct DateFormat::Impl {
    std::unique_ptr<icu::DateFormat> formatter;
    std::string pattern;
    std::mutex lock;
};

namespace {

icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Without the keyword, a locale such as th_TH would bring its own default calendar and print
// Buddhist years, 543 ahead of the Gregorian ones.
icu::Locale gregorianLocale(const Calendar& calendar) {
    icu::Locale locale(calendar.localeID().c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

// Narrow and thin no-break spaces of the locale data become plain spaces.
icu::UnicodeString withPlainSpaces(icu::UnicodeString text) {
    text.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(static_cast<UChar>(0x20)));
    text.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x2009)), icu::UnicodeString(static_cast<UChar>(0x20)));
    return text;
}

// The formatter takes ownership of the new zone, which replaces the default zone it was created
// with.
void adoptZone(icu::DateFormat& formatter, const Calendar& calendar) {
    formatter.adoptTimeZone(icu::TimeZone::createTimeZone(unicode(calendar.timeZoneID())));
}

// The stored pattern is the one after the spaces are replaced, so pattern() returns exactly what
// the formatter was given.
std::shared_ptr<DateFormat::Impl> simple(const icu::UnicodeString& pattern, const Calendar& calendar) {
    auto impl = std::make_shared<DateFormat::Impl>();
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString plain = withPlainSpaces(pattern);
    auto formatter = std::make_unique<icu::SimpleDateFormat>(plain, gregorianLocale(calendar), status);
    if (U_FAILURE(status)) {
        // ICU calls do nothing when handed a failed status, so it must be cleared before the
        // second try with the root locale.
        status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::SimpleDateFormat>(plain, icu::Locale::getRoot(), status);
    }
    adoptZone(*formatter, calendar);
    impl->pattern = utf8(plain);
    impl->formatter = std::move(formatter);
    return impl;
}

// Where the shown forms of the system differ from the locale data's default.
icu::UnicodeString adjustedPattern(const std::string& skeleton, const icu::Locale& locale, icu::UnicodeString pattern) {
    // The skeleton arrives without spaces, so "EEE d" matches here as well. For English, "d EEE"
    // (14 Fri) becomes "EEE d" (Fri 14); other languages and patterns pass through.
    if (std::string_view(locale.getLanguage()) == "en" && skeleton == "EEEd" && pattern == icu::UnicodeString(u"d EEE"))
        return u"EEE d";
    return pattern;
}

}  // namespace

DateFormat DateFormat::fromTemplate(std::string_view skeleton, const Calendar& calendar) {
    // A skeleton only names the wanted fields; the locale supplies order and separators. "MMM d"
    // is looked up as "MMMd".
    std::string compact;
    for (char c : skeleton)
        if (c != ' ') compact.push_back(c);
    icu::Locale locale = gregorianLocale(calendar);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // Stays in use when the generator cannot be made or finds no pattern: the bare field letters
    // then serve as the pattern.
    icu::UnicodeString pattern = unicode(compact);
    if (U_SUCCESS(status) && generator) {
        icu::UnicodeString best = generator->getBestPattern(unicode(compact), status);
        if (U_SUCCESS(status)) pattern = adjustedPattern(compact, locale, best);
    }
    return DateFormat(simple(pattern, calendar));
}

DateFormat DateFormat::fromPattern(std::string_view pattern, const Calendar& calendar) {
    return DateFormat(simple(unicode(pattern), calendar));
}

DateFormat DateFormat::shortTime(const Calendar& calendar) {
    std::unique_ptr<icu::DateFormat> base(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, gregorianLocale(calendar)));
    // Kept when ICU gives no formatter or one without a pattern; the cast of a null pointer is
    // null too.
    icu::UnicodeString pattern(u"HH:mm");
    if (auto* s = dynamic_cast<icu::SimpleDateFormat*>(base.get())) s->toPattern(pattern);
    return DateFormat(simple(pattern, calendar));
}

// The pattern stays empty because this formatter picks words or a date for each value. If ICU
// cannot make it, the result shows the time alone.
DateFormat DateFormat::relativeShortDateTime(const Calendar& calendar) {
    auto impl = std::make_shared<Impl>();
    auto style = static_cast<icu::DateFormat::EStyle>(icu::DateFormat::kShort | icu::DateFormat::kRelative);
    impl->formatter.reset(
        icu::DateFormat::createDateTimeInstance(style, icu::DateFormat::kShort, gregorianLocale(calendar)));
    if (!impl->formatter) return shortTime(calendar);
    UErrorCode status = U_ZERO_ERROR;
    // Gives "Today" rather than "today" at the start of the text.
    impl->formatter->setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    adoptZone(*impl->formatter, calendar);
    return DateFormat(std::move(impl));
}

DateFormat::DateFormat(const DateFormat&) = default;
DateFormat& DateFormat::operator=(const DateFormat&) = default;
DateFormat::DateFormat(DateFormat&&) noexcept = default;
DateFormat& DateFormat::operator=(DateFormat&&) noexcept = default;
DateFormat::~DateFormat() = default;

std::string DateFormat::format(Date date) const {
    icu::UnicodeString out;
    {
        // Copies may be formatting on other threads with this same formatter. The output string is
        // local, so its conversion can wait until the lock is released.
        std::lock_guard guard(impl_->lock);
        // ICU counts milliseconds: 1,500,000 microseconds become 1500.
        impl_->formatter->format(static_cast<UDate>(date.microsecondsSince1970() / 1000), out);
    }
    // The relative form never went through simple(), so its special spaces can only be replaced in
    // the finished text.
    return utf8(withPlainSpaces(out));
}

const std::string& DateFormat::pattern() const {
    return impl_->pattern;
}

}  // namespace brimlet
