#pragma once

#include <string>
#include <string_view>

namespace brimlet {

// Text comparisons of the item rules that the shared text helpers do not
// offer: search that ignores case and accents, and the ordering of names
// the way a list sorted "A to Z" reads.
namespace ItemText {

// Lower-cased (full Unicode case mapping, no locale), precomposed letters
// reduced to their base letter and combining marks dropped: "Café" → "cafe",
// "Việt" → "viet"; "ß" becomes "ss".
std::string searchFolded(std::string_view text);

// Whether `needle` occurs in `haystack`, ignoring case and diacritics.
bool containsIgnoringCaseAndDiacritics(std::string_view haystack, std::string_view needle);

// Case-insensitive ordering in which letters sort by their base letter
// first ("alpha" < "Éclair" < "Zeta"), then accents decide, then the exact text.
bool caseInsensitiveLess(std::string_view a, std::string_view b);

}  // namespace ItemText

}  // namespace brimlet
