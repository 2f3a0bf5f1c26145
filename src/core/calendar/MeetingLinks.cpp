/*
 * Picks a join link by pulling links out of free text and comparing each one's host with a fixed
 * list. Text is cut into words at white space and quotes; a word yields a link from its scheme
 * onward, or is taken as a bare host name. The host is then isolated and lower-cased, because the
 * list is compared byte for byte. The first match ends the search.
 */
#include "core/calendar/MeetingLinks.h"

#include <cctype>

namespace brimlet::MeetingLinks {

namespace {

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Where a link ends: white space, quotes, angle brackets and control bytes.
bool endsLink(char c) {
    // Unsigned, so that UTF-8 bytes above 0x7f do not turn negative and count as control bytes.
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || c == '"' || c == '<' || c == '>' || c == '\'' || c == '`' || u == 0x7f;
}

// Drops the punctuation of the sentence around a link, one character at a time: "zoom.us/j/5)."
// loses both the point and the parenthesis.
std::string_view trimTrailingPunctuation(std::string_view link) {
    while (!link.empty()) {
        char last = link.back();
        if (last == '.' || last == ',' || last == ';' || last == ':' || last == '!' || last == '?' || last == ')' ||
            last == ']' || last == '}')
            link.remove_suffix(1);
        else
            break;
    }
    return link;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool hasScheme(std::string_view url, std::string_view scheme) {
    // The 3 is the length of "://"; the size must exceed scheme and separator, so a scheme with
    // nothing after it fails.
    return url.size() > scheme.size() + 3 && lower(url.substr(0, scheme.size() + 3)) == std::string(scheme) + "://";
}

// A bare word that starts with a host name of at least two labels.
bool looksLikeBareHost(std::string_view word) {
    size_t end = word.find_first_of("/?#");
    std::string_view host = word.substr(0, end);
    // With the point checks that follow, this rejects short or dotless words, such as "a.b" or
    // "lunch".
    if (host.size() < 4 || host.find('.') == std::string_view::npos) return false;
    if (host.front() == '.' || host.back() == '.') return false;
    for (char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    return true;
}

}  // namespace

std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> found;
    size_t i = 0;
    while (i < text.size()) {
        if (endsLink(text[i])) {
            ++i;
            continue;
        }
        size_t wordEnd = i;
        while (wordEnd < text.size() && !endsLink(text[wordEnd])) ++wordEnd;
        std::string_view word = text.substr(i, wordEnd - i);
        i = wordEnd;
        // A scheme link may sit inside the word ("(https://…)", "Join:https://…").
        size_t separator = word.find("://");
        if (separator != std::string_view::npos && separator > 0) {
            // Walks back from the separator over scheme characters, then forward to a letter, as a
            // scheme must start with one. In "Join:https" followed by the separator, the colon
            // stops the walk and the link starts at "https".
            size_t start = separator;
            while (start > 0 && isSchemeChar(word[start - 1])) --start;
            while (start < separator && !std::isalpha(static_cast<unsigned char>(word[start]))) ++start;
            if (start < separator) {
                std::string_view link = trimTrailingPunctuation(word.substr(start));
                // Needs at least one character after the separator once the punctuation is
                // trimmed.
                if (link.size() > separator - start + 3) found.emplace_back(link);
            }
            // A word with a scheme separator past its start ends here, even if it gave no link,
            // and is not tried as a bare host.
            continue;
        }
        while (!word.empty() && (word.front() == '(' || word.front() == '[')) word.remove_prefix(1);
        word = trimTrailingPunctuation(word);
        // The @ test keeps mail addresses from being taken as web links.
        if (word.find('@') == std::string_view::npos && looksLikeBareHost(word))
            found.push_back("https://" + std::string(word));
    }
    return found;
}

std::string host(std::string_view url) {
    size_t separator = url.find("://");
    if (separator == std::string_view::npos) return {};
    std::string_view rest = url.substr(separator + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') return {};  // an address, never a meeting host
    if (size_t colon = authority.find(':'); colon != std::string_view::npos) authority = authority.substr(0, colon);
    return lower(authority);
}

bool isMeetingHost(std::string_view h) {
    for (std::string_view entry : hosts) {
        if (h == entry) return true;
        // The point before the suffix is required: "us02.zoom.us" matches "zoom.us", while
        // "notzoom.us" does not.
        if (h.size() > entry.size() && h.ends_with(entry) && h[h.size() - entry.size() - 1] == '.') return true;
    }
    return false;
}

std::optional<std::string> joinURL(const std::optional<std::string>& url, const std::optional<std::string>& location,
                                   const std::optional<std::string>& notes) {
    // Pointers let the loop visit the three fields without copying them.
    for (const auto* text : {&url, &location, &notes}) {
        if (!*text) continue;
        for (const std::string& link : links(**text)) {
            if (!hasScheme(link, "https") && !hasScheme(link, "http")) continue;
            std::string h = host(link);
            // Returns the link as found in the text, with its path and query kept; only the copy
            // used for comparing was lower-cased.
            if (!h.empty() && isMeetingHost(h)) return link;
        }
    }
    return std::nullopt;
}

}  // namespace brimlet::MeetingLinks
