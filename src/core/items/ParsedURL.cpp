/*
 * Splits a URL into its parts and joins them again, without decoding anything. The parser works on
 * a shrinking view: the scheme comes off the front, the fragment and then the query off the back,
 * then the authority, and what remains is the path. Each part is checked as it is cut, and the
 * first bad one ends the parse with no result. Parts are kept as written, with an absent part
 * distinct from an empty one, so text() can rebuild the input.
 */
#include "core/items/ParsedURL.h"

namespace brimlet {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Unreserved, sub-delims and non-ASCII bytes; '%' is checked on its own.
bool isPlain(char c) {
    // The cast is needed where char is signed, since these bytes would be negative there and fail
    // the comparison.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

// Every character is plain, '%' followed by two hex digits, or in `extra`.
bool isValidPart(std::string_view part, std::string_view extra) {
    for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if (c == '%') {
            // Both digits must lie within the part: "%41" passes with i + 2 = 2 below the size 3,
            // while "%4" at the end is refused.
            if (i + 2 >= part.size()) return false;
            if (!isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
            i += 2;
            continue;
        }
        if (isPlain(c)) continue;
        if (extra.find(c) != std::string_view::npos) continue;
        return false;
    }
    return true;
}

// Browsers report links with brackets, braces, bars, carets and backticks
// left unencoded in the path, query and fragment ("?a[]=1"); those are
// taken as they stand there, never in the host.
constexpr std::string_view kLenientExtra = ":@/?[]{}|^`";
// Leaves out "?", because the query has been cut off at the first one by the time the path is
// checked.
constexpr std::string_view kLenientPathExtra = ":@/[]{}|^`";

bool isValidIPLiteral(std::string_view literal) {
    // "[" IPv6address / IPvFuture "]": hex digits, ":" and "." (and the
    // future form's letters), kept simple but strict about the brackets.
    if (literal.size() < 3 || literal.front() != '[' || literal.back() != ']') return false;
    std::string_view inner = literal.substr(1, literal.size() - 2);
    for (char c : inner)
        if (!(isHex(c) || c == ':' || c == '.' || c == 'v' || c == 'V')) return false;
    return true;
}

}  // namespace

std::optional<ParsedURL> ParsedURL::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    ParsedURL url;
    std::string_view rest = text;

    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    if (isAlpha(rest.front())) {
        size_t i = 1;
        while (i < rest.size() &&
               (isAlpha(rest[i]) || isDigit(rest[i]) || rest[i] == '+' || rest[i] == '-' || rest[i] == '.'))
            ++i;
        // Without a ":" right after the run nothing is taken off, and "notes/today" stays whole
        // for the path.
        if (i < rest.size() && rest[i] == ':') {
            url.scheme = std::string(rest.substr(0, i));
            rest.remove_prefix(i + 1);
        }
    }

    // The fragment goes first because it may hold a "?" of its own: "a#b?c" has the fragment "b?c"
    // and no query.
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!isValidPart(fragment, kLenientExtra)) return std::nullopt;
        url.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!isValidPart(query, kLenientExtra)) return std::nullopt;
        url.query = std::string(query);
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // The slash stays in rest as the start of the path. Without one, the authority is
        // everything left and the path is empty.
        size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

        // Splits at the last "@"; an earlier one falls into the user info, where the check refuses
        // it.
        if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            if (!isValidPart(userInfo, ":")) return std::nullopt;
            url.userInfo = std::string(userInfo);
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        // An address in brackets has colons of its own, which the plain branch would take for the
        // start of the port. "[::1]:80" gives the host "[::1]" and leaves ":80".
        if (authority.starts_with('[')) {
            size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            if (!isValidIPLiteral(host)) return std::nullopt;
            authority.remove_prefix(close + 1);
            if (!authority.empty() && authority.front() != ':') return std::nullopt;
        } else {
            size_t colon = authority.find(':');
            host = authority.substr(0, colon);
            // The colon stays in front, as in the bracket branch, so "host:" is told apart from
            // "host": the first has an empty port, the second has none.
            authority = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
            if (!isValidPart(host, "")) return std::nullopt;
        }
        if (!authority.empty()) {  // ":" port
            std::string_view port = authority.substr(1);
            for (char c : port)
                if (!isDigit(c)) return std::nullopt;
            url.port = std::string(port);
        }
        url.host = std::string(host);
    } else if (!url.scheme) {
        // A relative reference's first segment may not hold a ":".
        std::string_view first = rest.substr(0, rest.find('/'));
        // "1a:b" is refused, since its start cannot be a scheme, while "x/1:b" passes because the
        // colon comes after the first slash.
        if (first.find(':') != std::string_view::npos) return std::nullopt;
    }

    if (!isValidPart(rest, kLenientPathExtra)) return std::nullopt;
    url.path = std::string(rest);
    return url;
}

std::string ParsedURL::lowercaseScheme() const {
    // No scheme gives empty text. Only ASCII letters are changed, which covers every letter the
    // parser lets into a scheme.
    std::string out = scheme.value_or("");
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Parts are tested for presence and not for content, so "a?" keeps its "?" although the query is
// empty.
std::string ParsedURL::text() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (userInfo) out += *userInfo + "@";
        out += *host;
        if (port) out += ":" + *port;
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

}  // namespace brimlet
