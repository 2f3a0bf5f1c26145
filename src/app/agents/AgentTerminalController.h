#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/AgentTerminal.h"

namespace brimlet {

// Types a reply into an agent's terminal and brings that terminal forward.
// On Linux a tmux pane, a GNU screen window and a kitty window with remote
// control on can be typed into, in that order; any other terminal, or one
// that is gone, gets the reply on the clipboard and its window raised. Runs
// on the main thread; every command has a short time limit.
namespace AgentTerminalController {

inline constexpr std::chrono::milliseconds tmuxTimeLimit{2000};
inline constexpr std::chrono::milliseconds commandTimeLimit = tmuxTimeLimit;
// kitty is spoken to on its socket (KittyRemoteControl, within its own short
// limit); its command line, asked only where the socket cannot serve, starts
// a Python interpreter: most of a second when the machine is idle, several
// when it is busy.
inline constexpr std::chrono::milliseconds kittyTimeLimit{10000};

struct ReplyResult {
    enum class Kind { sent, copied, failed };
    Kind kind = Kind::failed;
    std::string text;  // what received it, the terminal's name, or a sentence

    static ReplyResult sent(std::string name) { return {Kind::sent, std::move(name)}; }
    static ReplyResult copied(std::string name) { return {Kind::copied, std::move(name)}; }
    static ReplyResult failed(std::string sentence) { return {Kind::failed, std::move(sentence)}; }

    // The line the session row shows.
    std::string message() const;

    friend bool operator==(const ReplyResult&, const ReplyResult&) = default;
};

// The executables, looked up on each call.
std::optional<std::string> tmuxPath();
std::optional<std::string> screenPath();
std::optional<std::string> kittyPath();
// The tmux command line for a terminal: "-S <socket>" first when known.
std::vector<std::string> tmuxArguments(const AgentTerminal& terminal, std::vector<std::string> command);

// The other desktop's terminal scripting: there is nothing to run it here.
std::optional<std::string> runScript(std::string_view source);

// The name of the terminal the user sees the agent in: the application of the
// window that shows its terminal device ("Konsole", "kitty"), else the name
// the hook's variables give (AgentTerminal::appName); nothing when neither.
std::optional<std::string> terminalName(const std::optional<AgentTerminal>& terminal);

// Whether a reply is typed rather than copied.
bool canType(const std::optional<AgentTerminal>& terminal);
void focus(const std::optional<AgentTerminal>& terminal);
ReplyResult reply(std::string_view text, const std::optional<AgentTerminal>& terminal);

}  // namespace AgentTerminalController

}  // namespace brimlet
