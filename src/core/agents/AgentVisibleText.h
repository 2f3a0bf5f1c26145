#pragma once

#include <string>
#include <string_view>

namespace brimlet {

// Texts shown for approval: what is approved must be what runs.
namespace AgentVisibleText {

// Bidirectional overrides and isolates (U+202A-202E, U+2066-2069), zero-width
// and direction marks (U+200B-200F), word joiners (U+2060-2064) and the byte
// order mark become visible tags such as "<U+202E>", so they cannot reorder or
// hide what is shown. Everything else is kept.
std::string revealingInvisibles(std::string_view text);

}  // namespace AgentVisibleText

}  // namespace brimlet
