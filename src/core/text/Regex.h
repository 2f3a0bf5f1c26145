#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// A compiled regular expression in ICU syntax. Texts are UTF-16 and every
// position is in UTF-16 code units. Compiled patterns are immutable and may
// be shared between threads.
struct RegexOptions {
    bool caseInsensitive = false;
};

class Regex {
public:
    using Options = RegexOptions;

    struct Range {
        int32_t location = 0;
        int32_t length = 0;
        int32_t end() const { return location + length; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    struct Match {
        Range range;
        std::u16string text;
        // One per capturing group, in order; nothing where the group took no part.
        std::vector<std::optional<Range>> groupRanges;
        std::vector<std::optional<std::u16string>> groups;
    };

    static std::expected<Regex, std::string> compile(std::u16string_view pattern, Options options = {});
    static std::expected<Regex, std::string> compile(std::string_view pattern, Options options = {});

    // The first match in text[from, end): anywhere in it, or (anchored) one
    // that begins at `from`. The search bounds are opaque: look-behind and
    // word boundaries do not see text before `from`. Nothing when `from` is
    // negative or past the end.
    std::optional<Match> firstMatch(std::u16string_view text, int32_t from = 0, bool anchored = false) const;
    // Every match from the start, left to right, at most `limit`.
    std::vector<Match> allMatches(std::u16string_view text, size_t limit = SIZE_MAX) const;
    bool matches(std::u16string_view text) const { return firstMatch(text).has_value(); }

    // Each match replaced by `replacement` ($1 refers to a group).
    std::u16string replacingAll(std::u16string_view text, std::u16string_view replacement) const;

    int32_t groupCount() const;

private:
    struct Pattern;
    explicit Regex(std::shared_ptr<const Pattern> pattern) : pattern_(std::move(pattern)) {}
    std::shared_ptr<const Pattern> pattern_;
};

}  // namespace brimlet
