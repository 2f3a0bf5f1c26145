#pragma once

#include <string>
#include <string_view>

namespace brimlet {

// The one line a reply is typed as into an agent's terminal.
namespace AgentReplyText {

// Every line break (LF, CR, CRLF, VT, FF, U+0085, U+2028, U+2029) becomes one
// space; other control characters are dropped, so nothing but the text the
// user wrote reaches the terminal; spaces and tabs are trimmed from both ends.
// Malformed UTF-8 becomes U+FFFD.
std::string clean(std::string_view text);

}  // namespace AgentReplyText

}  // namespace brimlet
