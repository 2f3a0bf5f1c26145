/*
 * Counts, cuts and lower-cases UTF-8 text by grapheme cluster, and repairs malformed UTF-8. Plain
 * ASCII takes a byte-wise shortcut; other text goes to forEachBoundary, which walks a per-thread
 * ICU iterator and hands each cluster end to a callback. That iterator outlives the texts it is
 * pointed at, so every walk must leave it attached to an empty text. Repair is separate and works
 * byte by byte without ICU.
 */
#include "core/text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>

namespace brimlet::UnicodeText {

namespace {

icu::BreakIterator* characterIterator() {
    // Built once per thread and reused, since an ICU iterator holds a position and cannot be
    // shared between threads. A failed creation stays null for the life of the thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

bool isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Calls `visit(endOffset)` for each cluster boundary after the start until it returns false.
template <class Visit>
void forEachBoundary(std::string_view utf8, Visit visit) {
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        utext_close(text);
        // Without ICU data every byte counts, which never under-counts.
        for (size_t i = 1; i <= utf8.size(); ++i)
            if (!visit(i)) return;
        return;
    }
    iterator->setText(text, status);
    if (U_SUCCESS(status)) {
        iterator->first();
        for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next())
            if (!visit(static_cast<size_t>(end))) break;
    }
    // Detach the iterator from the UText before closing it.
    UErrorCode ignored = U_ZERO_ERROR;
    UText* empty = utext_openUTF8(nullptr, "", 0, &ignored);
    iterator->setText(empty, ignored);
    utext_close(text);
    utext_close(empty);
}

bool asciiNeedsICU(std::string_view text) {
    // CR LF is the one ASCII pair that forms a single cluster.
    return text.find("\r\n") != std::string_view::npos;
}

}  // namespace

size_t graphemeCount(std::string_view utf8) {
    if (isASCII(utf8) && !asciiNeedsICU(utf8)) return utf8.size();
    size_t count = 0;
    forEachBoundary(utf8, [&](size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view graphemePrefix(std::string_view utf8, size_t count) {
    if (count == 0) return utf8.substr(0, 0);
    if (isASCII(utf8) && !asciiNeedsICU(utf8)) return utf8.substr(0, count);
    size_t seen = 0;
    size_t end = utf8.size();
    forEachBoundary(utf8, [&](size_t boundary) {
        if (++seen < count) return true;
        end = boundary;
        return false;
    });
    return utf8.substr(0, end);
}

std::string lowercasingFirstCharacter(std::string_view utf8) {
    if (utf8.empty()) return {};
    unsigned char lead = static_cast<unsigned char>(utf8.front());
    // The second byte must be ASCII too, because a combining mark after the letter would belong to
    // the first cluster.
    if (lead < 0x80 && (utf8.size() == 1 || static_cast<unsigned char>(utf8[1]) < 0x80)) {
        std::string out(utf8);
        if (lead >= 'A' && lead <= 'Z') out[0] = static_cast<char>(lead - 'A' + 'a');
        return out;
    }
    std::string_view first = graphemePrefix(utf8, 1);
    icu::UnicodeString head = icu::UnicodeString::fromUTF8(icu::StringPiece(first.data(), static_cast<int32_t>(first.size())));
    head.toLower(icu::Locale::getRoot());
    std::string out;
    head.toUTF8String(out);
    // The rest starts at the old cluster length, as lower-casing can change the byte count: "İ"
    // has 2 bytes, its lower-case form 3.
    out.append(utf8.substr(first.size()));
    return out;
}

std::string replacingInvalidUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < bytes.size()) {
        unsigned char lead = at(i);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length; 0 marks a stray continuation byte or an
        // impossible lead.
        size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        uint32_t cp = valid ? (lead & (0x7F >> length)) : 0;
        for (size_t k = 1; valid && k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (at(i + k) & 0x3F);
        }
        static constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms, values above U+10FFFF and surrogates. C0 80 decodes to 0, below
        // the two-byte minimum 0x80.
        if (valid && (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out.append("\xEF\xBF\xBD");
            // Advances one byte only, so a cut-off E2 82 at the end yields two U+FFFD.
            ++i;
        }
    }
    return out;
}

}  // namespace brimlet::UnicodeText
