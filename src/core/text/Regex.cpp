/*
 * Compiles ICU patterns and runs them over UTF-16 text. The compiled pattern is shared by copies
 * of a Regex and not changed by searches; each search makes its own matcher, which holds the
 * search state. Matchers read the caller's text through an alias instead of a copy, while each
 * Match copies the pieces it reports and so outlives the text.
 */
#include "core/text/Regex.h"

#include <unicode/regex.h>

#include "core/text/Text.h"

namespace brimlet {

struct Regex::Pattern {
    std::unique_ptr<icu::RegexPattern> compiled;
};

namespace {

// Wraps the caller's characters without copying them, so they must outlive the returned string.
// The false says that no terminating zero is promised.
icu::UnicodeString alias(std::u16string_view text) {
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

std::u16string slice(std::u16string_view text, int32_t start, int32_t end) {
    return std::u16string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// The matcher must have just matched, in this same text. Both vectors get one entry for each
// group, so group g is at index g - 1: "(a)|(b)" on "b" gives nothing, then {0, 1}.
Regex::Match matchOf(icu::RegexMatcher& matcher, std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    Regex::Match match;
    int32_t start = matcher.start(status);
    int32_t end = matcher.end(status);
    match.range = {start, end - start};
    match.text = slice(text, start, end);
    int32_t groups = matcher.groupCount();
    for (int32_t g = 1; g <= groups; ++g) {
        // A failed status would stick and make the later groups look absent as well.
        status = U_ZERO_ERROR;
        int32_t gs = matcher.start(g, status);
        int32_t ge = matcher.end(g, status);
        // ICU reports -1 as the start of a group that took no part; an empty group has a real
        // start and length 0.
        if (U_FAILURE(status) || gs < 0) {
            match.groupRanges.emplace_back();
            match.groups.emplace_back();
            continue;
        }
        match.groupRanges.emplace_back(Regex::Range{gs, ge - gs});
        match.groups.emplace_back(slice(text, gs, ge));
    }
    return match;
}

}  // namespace

std::expected<Regex, std::string> Regex::compile(std::u16string_view pattern, Options options) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(alias(pattern), flags, parseError, status));
    if (U_FAILURE(status) || !compiled)
        return std::unexpected(std::string("Invalid pattern: ") + u_errorName(status) + " at offset " +
                               std::to_string(parseError.offset));
    auto shared = std::make_shared<Pattern>();
    shared->compiled = std::move(compiled);
    return Regex(std::move(shared));
}

std::expected<Regex, std::string> Regex::compile(std::string_view pattern, Options options) {
    return compile(Text::toUTF16(pattern), options);
}

std::optional<Regex::Match> Regex::firstMatch(std::u16string_view text, int32_t from, bool anchored) const {
    // A start equal to the length is allowed, since a pattern such as "a*" can match the empty
    // text at the end.
    if (from < 0 || static_cast<size_t>(from) > text.size()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to this string, so it must be a named local that outlives the
    // matcher.
    icu::UnicodeString input = alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(input, status));
    if (U_FAILURE(status)) return std::nullopt;
    // The region also moves the anchors: "^" matches at `from`.
    matcher->region(from, static_cast<int32_t>(text.size()), status);
    if (U_FAILURE(status)) return std::nullopt;
    // lookingAt must match at the region's start but need not reach its end.
    bool found = anchored ? matcher->lookingAt(status) : matcher->find(status);
    if (U_FAILURE(status) || !found) return std::nullopt;
    return matchOf(*matcher, text);
}

// The limit is tested before each search, so 0 returns nothing without searching. A failure midway
// keeps the matches found so far.
std::vector<Regex::Match> Regex::allMatches(std::u16string_view text, size_t limit) const {
    std::vector<Regex::Match> out;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(input, status));
    if (U_FAILURE(status)) return out;
    while (out.size() < limit && matcher->find(status) && U_SUCCESS(status)) out.push_back(matchOf(*matcher, text));
    return out;
}

// "(a)(b)" with "$2$1" turns "ab" into "ba". On an error, such as a reference to a group the
// pattern lacks, the text comes back unchanged.
std::u16string Regex::replacingAll(std::u16string_view text, std::u16string_view replacement) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = alias(text);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(input, status));
    if (U_FAILURE(status)) return std::u16string(text);
    icu::UnicodeString result = matcher->replaceAll(alias(replacement), status);
    if (U_FAILURE(status)) return std::u16string(text);
    return std::u16string(result.getBuffer(), static_cast<size_t>(result.length()));
}

// ICU answers this through a matcher, so one is made without input. The whole match, group 0, is
// not counted.
int32_t Regex::groupCount() const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern_->compiled->matcher(status));
    return U_SUCCESS(status) ? matcher->groupCount() : 0;
}

}  // namespace brimlet
