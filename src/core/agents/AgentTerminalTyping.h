#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// The arguments that type a reply, exactly as written, into a terminal
// multiplexer or emulator. Each of them reads its arguments in its own way:
// these undo that, so no character of the reply is lost or acted upon.
namespace AgentTerminalTyping {

// For "tmux send-keys -l --": tmux takes a trailing ";" for the end of a
// command (and "\;" for a ";"), so a final ";" gets a backslash before it.
std::string tmuxLiteral(std::string_view text);

// screen's command parser expands "$VAR", "^X" and backslash escapes in a
// "stuff" argument and drops longer ones without a word; so every ASCII
// character but letters, digits and spaces is written as a three-digit octal
// escape, and the text comes in pieces of at most `screenChunkLimit` bytes,
// never cut inside a UTF-8 sequence. The last piece ends with a carriage
// return.
inline constexpr size_t screenChunkLimit = 480;
std::vector<std::string> screenStuff(std::string_view text);

// kitty's "send-text" reads its text with Python's escape rules: backslashes
// are doubled, and "\r" (a carriage return) ends the line.
std::string kittyText(std::string_view text);
// What either way reaches the window: the text as it is and a carriage
// return. kitty's remote-control protocol takes these bytes unread.
std::string kittyBytes(std::string_view text);

}  // namespace AgentTerminalTyping

}  // namespace brimlet
