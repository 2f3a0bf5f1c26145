/*
 * Copies text while replacing invisible formatting characters with readable tags and broken bytes
 * with a replacement character.
 */
#include "core/agents/AgentVisibleText.h"

#include <cstdio>

#include "core/storage/UTF8.h"

namespace brimlet::AgentVisibleText {

namespace {

bool isInvisibleFormat(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

std::string revealingInvisibles(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = UTF8::validSequenceLength(text.substr(i));
        // The characters looked for all take three bytes in UTF-8, so other lengths need no
        // decoding.
        if (length == 3) {
            auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
            // For example, E2 80 AE gives 0x2000 + 0 + 0x2E, which is U+202E.
            char32_t c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            if (isInvisibleFormat(c)) {
                char tag[16];
                std::snprintf(tag, sizeof tag, "<U+%04X>", static_cast<unsigned>(c));
                out += tag;
                i += 3;
                continue;
            }
        }
        // Only the one bad byte is replaced by U+FFFD; reading resumes at the next byte.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace brimlet::AgentVisibleText
