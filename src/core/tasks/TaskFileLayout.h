#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace brimlet::TaskFileLayout {

// When `text` is a non-empty task list exactly as this program writes it
// (pretty-printed, keys in order, no key of another version, ids in upper
// case, dates in the written form, strings escaped as the writer escapes
// them), the offset where its last record ends: the closing "\n]" follows.
// Such a text decodes record by record and encodes back to the same bytes,
// so a change that only adds records can keep it as it stands. Nothing for
// any other text (the empty list too), which the general reading decides.
std::optional<size_t> endOfWrittenList(std::string_view text);

}  // namespace brimlet::TaskFileLayout
