#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimlet {

// Texts of the agent interface. Lengths count user-perceived characters.
namespace AgentText {

// A text longer than `limit` becomes its first limit - 1 characters and "…";
// limits of 0 and 1 leave every text whole.
std::string truncate(std::string_view text, size_t limit);

// At most `maxBytes` bytes of UTF-8: a longer text becomes the most whole
// characters that fit with "…", cut between code points when even the first
// character is too long (one base letter with thousands of marks).
std::string truncateBytes(std::string_view text, size_t maxBytes);

// Trimmed; a text that still spans lines becomes its first line and " …".
std::string firstLine(std::string_view text);

// 999, 1.2k, 150k, 2.5M.
std::string tokens(int64_t count);

// 59s, 1m 05s, 2h 02m; negative and not-a-number durations show "0s".
std::string duration(double seconds);

// Unicode white space and line breaks removed from both ends.
std::string_view trimmed(std::string_view text);

}  // namespace AgentText

}  // namespace brimlet
