/*
 * Decodes UTF-8 by hand to tell well-formed sequences from broken bytes. One function judges the
 * sequence at the start of a view; the checker and the repairer walk the text by the length it
 * returns. A length of 0 ends the check, while the repairer writes a replacement mark and moves
 * on.
 */
#include "core/storage/UTF8.h"

#include <cstdint>

namespace brimlet::UTF8 {

size_t validSequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t codePoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else
        return 0;
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        // Six payload bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // Indexed by length, the smallest code point that needs so many bytes: C0 80 decodes to 0,
    // below 0x80, and is refused as overlong. Four bytes can also hold values above 0x10FFFF.
    if (codePoint < kMinimum[length] || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

bool isValid(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        size_t length = validSequenceLength(bytes.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string replacingInvalid(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        size_t length = validSequenceLength(bytes.substr(i));
        if (length == 0) {
            out.append("\xEF\xBF\xBD");
            // One byte at a time, so that a good sequence right after a broken lead is still
            // found; ED A0 80, a surrogate, yields three marks.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace brimlet::UTF8
