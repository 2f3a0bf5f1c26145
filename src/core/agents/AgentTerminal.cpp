/*
 * Picks clues about the hosting terminal out of an environment map and turns them into an app
 * name. The variables go through one helper that trims them and treats blanks as unset, while tty
 * is stored as the caller gave it. Names come from two tables matched exactly, with case, so an
 * unlisted identifier yields no name.
 */
#include "core/agents/AgentTerminal.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/agents/AgentText.h"

namespace brimlet {

namespace {

// trimmed returns a view into the map's string; the copy made here lets the result outlive the
// map.
std::optional<std::string> value(const std::map<std::string, std::string>& environment, const char* name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    std::string trimmed(AgentText::trimmed(it->second));
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kBundleNames{{
    {"com.apple.Terminal", "Terminal"},
    {"com.googlecode.iterm2", "iTerm"},
    {"com.microsoft.VSCode", "VS Code"},
    {"com.todesktop.230313mzl4w4u92", "Cursor"},
    {"com.mitchellh.ghostty", "Ghostty"},
    {"dev.warp.Warp-Stable", "Warp"},
    {"com.github.wez.wezterm", "WezTerm"},
    {"net.kovidgoyal.kitty", "kitty"},
    {"org.alacritty", "Alacritty"},
    {"dev.zed.Zed", "Zed"},
}};

// "tmux" is listed as a program, so a session inside it is named after the multiplexer unless its
// bundle identifier is known.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kProgramNames{{
    {"Apple_Terminal", "Terminal"},
    {"iTerm.app", "iTerm"},
    {"vscode", "VS Code"},
    {"ghostty", "Ghostty"},
    {"WarpTerminal", "Warp"},
    {"WezTerm", "WezTerm"},
    {"tmux", "tmux"},
}};

template <size_t N>
std::optional<std::string> lookUp(const std::array<std::pair<std::string_view, std::string_view>, N>& table,
                                  const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    for (const auto& [from, name] : table)
        if (*key == from) return std::string(name);
    return std::nullopt;
}

}  // namespace

AgentTerminal AgentTerminal::capture(const std::map<std::string, std::string>& environment,
                                     std::optional<std::string> tty) {
    AgentTerminal terminal;
    terminal.tty = std::move(tty);
    terminal.program = value(environment, "TERM_PROGRAM");
    terminal.bundleID = value(environment, "__CFBundleIdentifier");
    terminal.itermSessionID = value(environment, "ITERM_SESSION_ID");
    if (auto tmux = value(environment, "TMUX")) {
        std::string_view rest(*tmux);
        // Takes the first non-empty field: "/tmp/tmux-1000/default,3021,0" gives
        // "/tmp/tmux-1000/default", and leading commas are skipped. If there are only commas, the
        // socket stays unset.
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view piece = rest.substr(0, comma);
            if (!piece.empty()) {
                terminal.tmuxSocket = std::string(piece);
                break;
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        terminal.tmuxPane = value(environment, "TMUX_PANE");
    }
    // The assignment inside the condition is intended: it stores STY and tests in one step whether
    // it was set.
    if ((terminal.screenSession = value(environment, "STY"))) terminal.screenWindow = value(environment, "WINDOW");
    terminal.kittySocket = value(environment, "KITTY_LISTEN_ON");
    terminal.kittyWindow = value(environment, "KITTY_WINDOW_ID");
    return terminal;
}

std::optional<std::string> AgentTerminal::appName() const {
    // An identifier missing from the table does not end the search: an unlisted bundle with the
    // program "vscode" still gives "VS Code".
    if (auto name = lookUp(kBundleNames, bundleID)) return name;
    return lookUp(kProgramNames, program);
}

}  // namespace brimlet
