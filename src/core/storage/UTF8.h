#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brimlet::UTF8 {

// Length of the well-formed UTF-8 sequence at the start of `text` (shortest
// form, no surrogates, at most U+10FFFF), or 0 when there is none.
size_t validSequenceLength(std::string_view text);

bool isValid(std::string_view bytes);

// Each byte that does not start a well-formed sequence becomes U+FFFD.
std::string replacingInvalid(std::string_view bytes);

}  // namespace brimlet::UTF8
