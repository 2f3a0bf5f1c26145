#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// Text helpers over UTF-8 strings where the rules count or place text in
// UTF-16 code units or user-perceived characters (grapheme clusters).
// Invalid UTF-8 is read with U+FFFD in place of each bad sequence.
namespace Text {

std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view utf16);

// Length in UTF-16 code units.
size_t utf16Length(std::string_view utf8);

// Full Unicode case mapping, locale independent (root).
std::string lowercased(std::string_view utf8);
std::u16string lowercased(std::u16string_view utf16);
std::string uppercased(std::string_view utf8);

enum class TrimSet {
    whitespace,             // spaces and tabs (Unicode Zs and U+0009), not line breaks
    whitespaceAndNewlines,  // every White_Space character, line breaks included
};
std::string trimmed(std::string_view utf8, TrimSet set = TrimSet::whitespaceAndNewlines);
std::u16string trimmed(std::u16string_view utf16, TrimSet set = TrimSet::whitespaceAndNewlines);
// The same trim as a view into the text, read in place (a long text is not
// converted); a malformed sequence counts as no white space.
std::string_view trimmedView(std::string_view utf8, TrimSet set = TrimSet::whitespaceAndNewlines);
bool isWhitespace(char32_t c, TrimSet set = TrimSet::whitespaceAndNewlines);
bool isLetter(char32_t c);
// Any decimal digit (Nd), of every script.
bool isDecimalDigit(char32_t c);

// The words between runs of white space (line breaks included), no empty ones.
std::vector<std::u16string> words(std::u16string_view text);
// Letters (of any script) removed from both ends.
std::u16string_view trimmedLetters(std::u16string_view text);

// The digits 0-9 only, as a non-negative integer; nothing for any other
// character (also digits of other scripts) or a value above INT64_MAX.
std::optional<int64_t> asciiInteger(std::u16string_view digits);

// User-perceived characters (extended grapheme clusters).
size_t graphemeCount(std::string_view utf8);
// The first `count` grapheme clusters (the whole text when it has fewer).
std::string graphemePrefix(std::string_view utf8, size_t count);
// The grapheme clusters of the text, in order.
std::vector<std::string> graphemeClusters(std::string_view utf8);
// The text when it has at most `cap` clusters, else its first cap - 1
// clusters followed by "…". A cap of 0 gives "".
std::string truncated(std::string_view utf8, size_t cap);

// The form search compares, with no locale: full case folding ("ß" → "ss"),
// then the non-spacing marks of the canonical decomposition dropped, so
// "Café", "CAFE" and "cafe\u0301" all give "cafe". Variation selectors stay,
// so emoji keep their presentation; letters without a decomposition ("ø",
// "ł", dotless "ı") stay as they are. The result is in NFC.
std::string searchFolded(std::string_view utf8);
// Whether `needle` occurs in `haystack` once both are search-folded. An
// empty needle occurs everywhere.
bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle);

// Canonical composition (NFC): "e\u0301" → "é", "\u212B" (angstrom) → "Å".
std::string normalizedNFC(std::string_view utf8);
// Whether the texts are the same Unicode text: canonically equivalent forms
// are equal, case and compatibility forms ("ﬁ", full-width) are not.
// Invalid UTF-8 is equal only to the same bytes.
bool isCanonicallyEquivalent(std::string_view a, std::string_view b);

// The text with its first grapheme cluster lower-cased, the rest unchanged.
std::string lowercasingFirstCharacter(std::string_view utf8);

}  // namespace Text

}  // namespace brimlet
