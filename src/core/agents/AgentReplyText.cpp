/*
 * Flattens a reply in one pass: each well-formed UTF-8 sequence is measured, decoded to a code
 * point, classified and then encoded again into a buffer. Trimming runs last, on that buffer, so
 * spaces that came from line breaks at either end go too. No state outlives the call.
 */
#include "core/agents/AgentReplyText.h"

#include "core/storage/UTF8.h"

namespace brimlet::AgentReplyText {

namespace {

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Tab is exempt and so survives inside the text. LF, CR and U+0085 match here as well, so clean
// must ask isLineBreak first or they would vanish instead of becoming spaces.
bool isControl(char32_t c) {
    return (c < 0x20 && c != 0x09) || (c >= 0x7F && c <= 0x9F);
}

// A well-formed sequence of `length` bytes.
char32_t decode(std::string_view sequence) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(sequence[k]); };
    if (sequence.size() == 1) return byte(0);
    // The shift leaves the lead byte's payload bits: for E2 80 A8 the mask is 0x0F, and the value
    // grows from 2 to 0x80 to 0x2028.
    char32_t value = byte(0) & (0x7F >> sequence.size());
    for (size_t k = 1; k < sequence.size(); ++k) value = (value << 6) | (byte(k) & 0x3F);
    return value;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string clean(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = UTF8::validSequenceLength(text.substr(i));
        if (length == 0) {
            joined.append("\xEF\xBF\xBD");
            ++i;
            continue;
        }
        char32_t c = decode(text.substr(i, length));
        // Only the step grows, after decoding, so "a\r\nb" gives "a b" with one space.
        if (c == 0x0D && i + 1 < text.size() && text[i + 1] == '\n') ++length;  // CRLF is one break
        if (isLineBreak(c))
            joined.push_back(' ');
        else if (!isControl(c))
            appendUTF8(joined, c);
        i += length;
    }
    size_t begin = joined.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    size_t end = joined.find_last_not_of(" \t");
    return joined.substr(begin, end - begin + 1);
}

}  // namespace brimlet::AgentReplyText
