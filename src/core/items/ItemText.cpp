#include "core/items/ItemText.h"

#include <string_view>

#include "core/text/Text.h"

namespace brimlet::ItemText {

namespace {

using namespace std::string_view_literals;

// Base letters of the lower-case precomposed letters U+00E0 to U+017F; '\0'
// where the letter has no canonical decomposition (æ, ð, ø, þ, đ, ł, ...).
constexpr std::u16string_view kLatinBases =
    // U+00E0 - U+00FF
    u"aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y"
    // U+0100 - U+017F
    u"aaaaaaccccccccdd\0\0eeeeeeeeeegggggggghh\0\0iiiiiiiii\0\0\0jjkk\0llllll\0\0\0\0nnnnnn\0\0\0oooo"
    u"oo\0\0rrrrrrsssssssstttt\0\0uuuuuuuuuuuuwwyyyzzzzzz\0"sv;

char16_t baseLetter(char16_t c) {
    if (c < 0x00E0 || c > 0x017F) return c;
    size_t index = c - 0x00E0;
    if (index >= kLatinBases.size()) return c;
    char16_t base = kLatinBases[index];
    return base ? base : c;
}

bool isCombiningMark(char16_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

std::u16string folded(std::string_view text) {
    std::u16string lower = Text::lowercased(Text::toUTF16(text));
    std::u16string out;
    out.reserve(lower.size());
    for (char16_t c : lower) {
        if (isCombiningMark(c)) continue;
        if (c == u'\u00DF') {  // ß folds to "ss", as "STRASSE" finds "Straße"
            out += u"ss";
            continue;
        }
        out.push_back(baseLetter(c));
    }
    return out;
}

}  // namespace

std::string searchFolded(std::string_view text) {
    return Text::toUTF8(folded(text));
}

bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle) {
    std::u16string n = folded(needle);
    if (n.empty()) return true;
    return folded(haystack).find(n) != std::u16string::npos;
}

bool caseInsensitiveLess(std::string_view a, std::string_view b) {
    std::u16string fa = folded(a), fb = folded(b);
    if (fa != fb) return fa < fb;
    std::u16string la = Text::lowercased(Text::toUTF16(a)), lb = Text::lowercased(Text::toUTF16(b));
    return la < lb;
}

}  // namespace brimlet::ItemText
