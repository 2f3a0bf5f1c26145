#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brimlet {

// A link split by the generic syntax of RFC 3986 into its parts, each kept
// exactly as written. Text that no URL may hold (spaces, controls, quotes,
// angle brackets, backslashes, a lone "%") is refused rather than encoded,
// so a parsed link always rebuilds into the text that came in. Bytes above
// ASCII are accepted, as browsers report international links, and so are
// the brackets, braces and bars that browsers leave in paths and queries.
struct ParsedURL {
    std::optional<std::string> scheme;
    // Present when the link has an authority ("//..."); the host may be empty,
    // as in "file:///tmp".
    std::optional<std::string> userInfo;
    std::optional<std::string> host;
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<ParsedURL> parse(std::string_view text);

    // The scheme in ASCII lower case, or "" when there is none.
    std::string lowercaseScheme() const;
    bool hasAuthority() const { return host.has_value(); }

    // The link written out again from its parts.
    std::string text() const;

    friend bool operator==(const ParsedURL&, const ParsedURL&) = default;
};

}  // namespace brimlet
