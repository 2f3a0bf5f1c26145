/*
 * Unicode text helpers built on ICU: conversion, case, trimming, search folding and work on
 * grapheme clusters. Callers mostly pass UTF-8, which many functions convert to UTF-16 for ICU and
 * back, so malformed bytes come out as U+FFFD there; ASCII shortcuts and trimmedView avoid the
 * conversion. The cluster functions share one break iterator per thread, and each sets its own
 * text on it before use. Where ICU fails, the functions fall back to simpler results instead of
 * reporting an error.
 */
#include "core/text/Text.h"

#include "core/storage/UTF8.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <limits>
#include <utility>
#include <memory>

namespace brimlet::Text {

namespace {

icu::UnicodeString unicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::u16string toStd(const icu::UnicodeString& s) {
    return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// One character break iterator per thread: creating one is costly.
icu::BreakIterator* characterBreaks() {
    // The lambda runs once per thread. If it fails, the pointer stays null for that thread and
    // callers step by code points.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// UTF-16 offset after the first `count` clusters, or the length.
int32_t offsetAfterClusters(const icu::UnicodeString& text, size_t count, size_t* counted) {
    icu::BreakIterator* breaks = characterBreaks();
    size_t n = 0;
    if (!breaks) {  // Fall back to code points.
        int32_t offset = 0;
        while (offset < text.length() && n < count) {
            offset = text.moveIndex32(offset, 1);
            ++n;
        }
        if (counted) *counted = n;
        return offset;
    }
    // The iterator refers to this text without owning it, and may still hold the text of an
    // earlier call, so it is set before each use.
    breaks->setText(text);
    int32_t offset = breaks->first();
    // For "e", U+0301, "x" and a count of 1 the first boundary is 2, as the accent belongs to the
    // "e". A count beyond the end stops at the last boundary.
    while (n < count) {
        int32_t next = breaks->next();
        if (next == icu::BreakIterator::DONE) break;
        offset = next;
        ++n;
    }
    if (counted) *counted = n;
    return offset;
}

bool isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string toUTF8String(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// Marks that carry an accent rather than a choice of glyph: variation
// selectors are non-spacing too, but dropping them would change emoji.
bool isDroppedMark(UChar32 c) {
    return u_charType(c) == U_NON_SPACING_MARK && !u_hasBinaryProperty(c, UCHAR_VARIATION_SELECTOR);
}

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Makes the key for comparing text without case or accents: "É" folds to "é", splits into "e" and
// U+0301, loses the mark and leaves "e". Texts must both be folded before they are compared.
std::string folded(std::string_view text) {
    // Case folding of ASCII is its lower case, and ASCII has no marks.
    if (isASCII(text)) return asciiLowercased(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString s = unicode(text);
    // Starts again from the original text, since `s` may already be changed or unusable. This
    // fallback keeps accents.
    auto caseFoldedOnly = [&] { return toUTF8String(unicode(text).foldCase(U_FOLD_CASE_DEFAULT)); };
    if (U_FAILURE(status)) return caseFoldedOnly();
    // Fold first, then decompose: folding brings marks of its own ("İ" folds
    // to "i" + U+0307). A caseless match would decompose before folding too,
    // for U+0345; that only moves it among marks that all go, and it folds
    // to the same iota either way.
    s.foldCase(U_FOLD_CASE_DEFAULT);
    s = nfd->normalize(s, status);
    if (U_FAILURE(status)) return caseFoldedOnly();
    const char16_t* units = s.getBuffer();
    const int32_t length = s.length();
    std::u16string kept;
    kept.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        // Reads a surrogate pair as one code point and moves i past it, so start to i covers the
        // whole character.
        U16_NEXT(units, i, length, c);
        // No mark lies below U+0300.
        if (c < 0x0300 || !isDroppedMark(c)) kept.append(units + start, units + i);
    }
    // Borrows the characters of `kept`, which must not change while the view is in use.
    icu::UnicodeString view(false, kept.data(), static_cast<int32_t>(kept.size()));
    // Decomposition also splits Hangul syllables into letters that are kept, so the rest may need
    // composing again. Only a definite yes skips that work.
    if (nfc->quickCheck(view, status) == UNORM_YES) return toUTF8(kept);
    icu::UnicodeString composed = nfc->normalize(view, status);
    return U_SUCCESS(status) ? toUTF8String(composed) : caseFoldedOnly();
}

}  // namespace

std::u16string toUTF16(std::string_view utf8) {
    return toStd(unicode(utf8));
}

// Unpaired surrogates have no UTF-8 form and become U+FFFD.
std::string toUTF8(std::u16string_view utf16) {
    std::string out;
    icu::UnicodeString(false, utf16.data(), static_cast<int32_t>(utf16.size())).toUTF8String(out);
    return out;
}

// Counts code units, so an emoji beyond U+FFFF counts as 2.
size_t utf16Length(std::string_view utf8) {
    return static_cast<size_t>(unicode(utf8).length());
}

std::string lowercased(std::string_view utf8) {
    std::string out;
    // The root locale keeps the result the same for all users: "I" becomes "i" even under a
    // Turkish locale.
    unicode(utf8).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

std::u16string lowercased(std::u16string_view utf16) {
    icu::UnicodeString s(utf16.data(), static_cast<int32_t>(utf16.size()));
    return toStd(s.toLower(icu::Locale::getRoot()));
}

std::string uppercased(std::string_view utf8) {
    std::string out;
    unicode(utf8).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

bool isWhitespace(char32_t c, TrimSet set) {
    // Covers tabs and the space separators, including the no-break space, but no line breaks; the
    // other set takes those as well.
    if (set == TrimSet::whitespace) return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}
// Accepts the decimal digits of other scripts too, unlike asciiInteger.
bool isDecimalDigit(char32_t c) {
    return u_isdigit(static_cast<UChar32>(c));
}

std::vector<std::u16string> words(std::u16string_view text) {
    std::vector<std::u16string> out;
    std::u16string current;
    for (size_t i = 0; i < text.size();) {
        size_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        if (u_isUWhiteSpace(c)) {
            // Only a non-empty word is stored, so leading, trailing and repeated spaces add no
            // empty entries.
            if (!current.empty()) out.push_back(std::move(current));
            // A moved-from string has no promised content, so it is cleared before the next word.
            current.clear();
        } else {
            current.append(text.substr(start, i - start));
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

// Strips letters from both ends and keeps those inside: "abc12d3ef" gives "12d3", and a text of
// letters alone gives an empty view. The result points into the caller's text.
std::u16string_view trimmedLetters(std::u16string_view s) {
    size_t start = 0;
    size_t end = s.size();
    while (start < end) {
        UChar32 c;
        size_t i = start;
        U16_NEXT(s.data(), i, end, c);
        if (!u_isalpha(c)) break;
        start = i;
    }
    while (end > start) {
        UChar32 c;
        size_t i = end;
        // Steps back over a whole surrogate pair and stops at `start`, so it never reads what the
        // first loop removed.
        U16_PREV(s.data(), start, i, c);
        if (!u_isalpha(c)) break;
        end = i;
    }
    return s.substr(start, end - start);
}

std::u16string trimmed(std::u16string_view s, TrimSet set) {
    size_t start = 0;
    size_t end = s.size();
    while (start < end) {
        UChar32 c;
        size_t i = start;
        U16_NEXT(s.data(), i, end, c);
        if (!isWhitespace(static_cast<char32_t>(c), set)) break;
        start = i;
    }
    while (end > start) {
        UChar32 c;
        size_t i = end;
        U16_PREV(s.data(), start, i, c);
        if (!isWhitespace(static_cast<char32_t>(c), set)) break;
        end = i;
    }
    return std::u16string(s.substr(start, end - start));
}

std::string trimmed(std::string_view utf8, TrimSet set) {
    // The round trip replaces malformed bytes with U+FFFD; trimmedView leaves them as they are.
    return toUTF8(trimmed(toUTF16(utf8), set));
}

namespace {

// The code point of the well-formed sequence at `at` and its length; a
// length of 0 for a malformed one.
std::pair<char32_t, size_t> decodedAt(std::string_view s, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // C0, C1 and F5 upwards never begin a well-formed sequence, nor does a continuation byte, so
    // they get length 0.
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > s.size()) return {0, 0};
    // Keeps the payload bits of the lead byte: five, four or three for lengths 2, 3 and 4. E2 80
    // 83 gives 2, then 0x80, then U+2003.
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length. E0 80 80 decodes to 0, which is below 0x800, so it is
    // refused as overlong.
    if (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {0, 0};
    return {c, length};
}

}  // namespace

// Trims without copying, so the view lasts only as long as the caller's bytes. A malformed
// sequence counts as text and ends the trimming on its side.
std::string_view trimmedView(std::string_view s, TrimSet set) {
    size_t start = 0, end = s.size();
    while (start < end) {
        auto [c, length] = decodedAt(s.substr(0, end), start);
        if (length == 0 || !isWhitespace(c, set)) break;
        start += length;
    }
    while (end > start) {
        // Steps back over at most three continuation bytes to find where the last character
        // begins.
        size_t lead = end - 1;
        while (lead > start && end - lead < 4 && (static_cast<unsigned char>(s[lead]) & 0xC0) == 0x80) --lead;
        auto [c, length] = decodedAt(s.substr(0, end), lead);
        // The sequence must end exactly at `end`: a space followed by a stray continuation byte
        // decodes with length 1, falls short and stays.
        if (length == 0 || lead + length != end || !isWhitespace(c, set)) break;
        end = lead;
    }
    return s.substr(start, end - start);
}

// Accepts ASCII digits alone, so a sign, a space or an empty text gives nothing. Leading zeros are
// fine.
std::optional<int64_t> asciiInteger(std::u16string_view digits) {
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        int digit = c - u'0';
        // Checks before multiplying, so the value cannot overflow. At 922337203685477580 a next
        // digit 7 still fits and gives the maximum; an 8 lowers the bound to 922337203685477579
        // and is refused.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

size_t graphemeCount(std::string_view utf8) {
    size_t counted = 0;
    // The count is out of reach, so the walk runs to the end and reports the clusters it passed.
    offsetAfterClusters(unicode(utf8), std::numeric_limits<size_t>::max(), &counted);
    return counted;
}

std::string graphemePrefix(std::string_view utf8, size_t count) {
    // A long text is looked at in a head of it when the head holds more than
    // `count` whole clusters: its first `count` are then the text's own.
    if (count < (size_t(1) << 20) && utf8.size() > 8 * (count + 2)) {
        // Eight bytes a cluster is an estimate, checked below. For a count of 1 the head is 24
        // bytes, moved back if that would split a character.
        size_t cut = 8 * (count + 2);
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
        icu::UnicodeString head = unicode(utf8.substr(0, cut));
        size_t counted = 0;
        int32_t after = offsetAfterClusters(head, count + 1, &counted);
        // A cluster that touches the head's end might go on in the full text, so one extra cluster
        // must end before it. A family emoji of 25 bytes fails this for a count of 1, and the full
        // text is used.
        if (counted == count + 1 && after < head.length()) {
            std::string out;
            head.tempSubString(0, offsetAfterClusters(head, count, nullptr)).toUTF8String(out);
            return out;
        }
    }
    icu::UnicodeString text = unicode(utf8);
    int32_t end = offsetAfterClusters(text, count, nullptr);
    std::string out;
    text.tempSubString(0, end).toUTF8String(out);
    return out;
}

std::vector<std::string> graphemeClusters(std::string_view utf8) {
    icu::UnicodeString text = unicode(utf8);
    std::vector<std::string> out;
    icu::BreakIterator* breaks = characterBreaks();
    // The loop relies on this text staying set, so nothing inside it may use the thread's iterator
    // for another text.
    if (breaks) breaks->setText(text);
    int32_t start = 0;
    while (start < text.length()) {
        int32_t end = breaks ? breaks->following(start) : text.moveIndex32(start, 1);
        // Without a usable boundary the rest becomes one cluster, so the loop always advances.
        if (end == icu::BreakIterator::DONE || end <= start) end = text.length();
        std::string cluster;
        text.tempSubString(start, end - start).toUTF8String(cluster);
        out.push_back(std::move(cluster));
        start = end;
    }
    return out;
}

// The ellipsis counts towards the cap: "abcdef" with a cap of 4 gives "abc…", while "abcd" stays
// whole. A cap of 1 leaves the ellipsis alone for longer texts.
std::string truncated(std::string_view utf8, size_t cap) {
    if (cap == 0) return {};
    icu::UnicodeString text = unicode(utf8);
    size_t counted = 0;
    int32_t endOfCap = offsetAfterClusters(text, cap, &counted);
    if (endOfCap >= text.length()) {
        std::string out;
        text.toUTF8String(out);
        return out;
    }
    int32_t end = offsetAfterClusters(text, cap - 1, nullptr);
    std::string out;
    text.tempSubString(0, end).toUTF8String(out);
    return out + "\u2026";
}

std::string searchFolded(std::string_view text) {
    return folded(text);
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle) {
    std::string n = folded(needle);
    // A needle made only of accents folds to nothing and so is found everywhere, like an empty
    // one.
    if (n.empty()) return true;
    // A byte search is enough, as a UTF-8 character cannot match in the middle of another.
    // "Straße" contains "STRASSE" because "ß" folds to "ss".
    return folded(haystack).find(n) != std::string::npos;
}

std::string normalizedNFC(std::string_view text) {
    // ASCII is already in composed form.
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    icu::UnicodeString s = unicode(text);
    if (U_FAILURE(status)) return toUTF8String(s);
    icu::UnicodeString composed = nfc->normalize(s, status);
    return toUTF8String(U_SUCCESS(status) ? composed : s);
}

bool isCanonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both must be ASCII for this shortcut: the Kelvin sign U+212A is composed to a plain "K", so
    // an ASCII text can equal one that is not.
    if (isASCII(a) && isASCII(b)) return false;
    // U+FFFD would make different invalid bytes look alike.
    if (!UTF8::isValid(a) || !UTF8::isValid(b)) return false;
    return normalizedNFC(a) == normalizedNFC(b);
}

std::string lowercasingFirstCharacter(std::string_view utf8) {
    if (utf8.empty()) return {};
    unsigned char lead = static_cast<unsigned char>(utf8.front());
    // The second byte is checked because a combining accent after an ASCII letter belongs to the
    // first character; that case takes the cluster path below.
    if (lead < 0x80 && (utf8.size() == 1 || static_cast<unsigned char>(utf8[1]) < 0x80)) {
        std::string out(utf8);
        if (lead >= 'A' && lead <= 'Z') out[0] = static_cast<char>(lead - 'A' + 'a');
        return out;
    }
    std::string first = graphemePrefix(utf8, 1);
    std::string out = lowercased(first);
    out.append(utf8.substr(first.size()));
    return out;
}

}  // namespace brimlet::Text
