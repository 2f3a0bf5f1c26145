#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimlet {

// User-perceived characters (extended grapheme clusters) of UTF-8 text, for
// length caps that count what the user sees rather than bytes.
namespace UnicodeText {

size_t graphemeCount(std::string_view utf8);

// The first `count` grapheme clusters (the whole text when it has fewer).
std::string_view graphemePrefix(std::string_view utf8, size_t count);

// The text with its first grapheme cluster lower-cased, the rest unchanged.
std::string lowercasingFirstCharacter(std::string_view utf8);

// Bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string replacingInvalidUTF8(std::string_view bytes);

}  // namespace UnicodeText

}  // namespace brimlet
