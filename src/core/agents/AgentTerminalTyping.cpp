/*
 * Rewrites a reply into the form each terminal program expects to receive. The screen and kitty
 * forms carry their own carriage return, while tmuxLiteral adds none. The functions share no
 * state.
 */
#include "core/agents/AgentTerminalTyping.h"

namespace brimlet::AgentTerminalTyping {

namespace {

bool isPlain(unsigned char c) {
    return c >= 0x80 || c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Three digits in every case, so a digit after the escape is not taken into it: "$5" becomes
// "\0445".
std::string octal(unsigned char c) {
    return {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
            static_cast<char>('0' + (c & 7))};
}

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

}  // namespace

std::string tmuxLiteral(std::string_view text) {
    std::string literal(text);
    if (literal.ends_with(';')) literal.insert(literal.size() - 1, 1, '\\');
    return literal;
}

std::vector<std::string> screenStuff(std::string_view text) {
    // Starting with one piece keeps back() valid and makes an empty text still yield the Return.
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size();) {
        // One character at a time: a lead byte with its continuation bytes.
        size_t end = i + 1;
        while (end < text.size() && isContinuation(static_cast<unsigned char>(text[end]))) ++end;
        std::string written;
        for (size_t k = i; k < end; ++k) {
            auto c = static_cast<unsigned char>(text[k]);
            written += isPlain(c) ? std::string(1, static_cast<char>(c)) : octal(c);
        }
        // Sizes are counted after escaping, where a "$" takes four bytes, so a piece holds at most
        // 120 such characters.
        if (pieces.back().size() + written.size() > screenChunkLimit) pieces.emplace_back();
        pieces.back() += written;
        i = end;
    }
    std::string enter = octal('\r');
    // After a piece of 477 bytes the four-byte "\015" would make 481, so it gets a piece of its
    // own.
    if (pieces.back().size() + enter.size() > screenChunkLimit) pieces.emplace_back();
    pieces.back() += enter;
    return pieces;
}

std::string kittyText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    // A backslash and the letter r, for kitty to interpret, unlike the real byte kittyBytes
    // appends.
    escaped += "\\r";
    return escaped;
}

std::string kittyBytes(std::string_view text) {
    std::string bytes(text);
    bytes += '\r';
    return bytes;
}

}  // namespace brimlet::AgentTerminalTyping
