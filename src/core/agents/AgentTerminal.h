#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/storage/JSONCoding.h"

namespace brimlet {

// Where an agent runs, as far as its hook process could tell.
struct AgentTerminal {
    std::optional<std::string> tty;             // controlling terminal device path
    std::optional<std::string> program;         // TERM_PROGRAM
    std::optional<std::string> bundleID;        // __CFBundleIdentifier
    std::optional<std::string> itermSessionID;  // ITERM_SESSION_ID
    std::optional<std::string> tmuxPane;        // TMUX_PANE
    std::optional<std::string> tmuxSocket;      // first field of TMUX

    // Reads only the given map: values are trimmed, and empty ones count as
    // unset. The tmux pane is taken only inside tmux (TMUX set).
    static AgentTerminal capture(const std::map<std::string, std::string>& environment, std::optional<std::string> tty);

    // The terminal app's display name ("Terminal", "iTerm", "VS Code" ...):
    // by bundle identifier first, then by TERM_PROGRAM.
    std::optional<std::string> appName() const;

    friend bool operator==(const AgentTerminal&, const AgentTerminal&) = default;
};

// Only present fields are written; every field is optional when read.
template <>
struct JSONCoding<AgentTerminal> {
    static JSONValue encode(const AgentTerminal& t) {
        return JSONObjectWriter()
            .set("tty", t.tty)
            .set("program", t.program)
            .set("bundleID", t.bundleID)
            .set("itermSessionID", t.itermSessionID)
            .set("tmuxPane", t.tmuxPane)
            .set("tmuxSocket", t.tmuxSocket)
            .build();
    }
    static std::expected<AgentTerminal, std::string> decode(JSONView v) {
        JSONObjectReader r(v);
        AgentTerminal t;
        t.tty = r.optional<std::string>("tty");
        t.program = r.optional<std::string>("program");
        t.bundleID = r.optional<std::string>("bundleID");
        t.itermSessionID = r.optional<std::string>("itermSessionID");
        t.tmuxPane = r.optional<std::string>("tmuxPane");
        t.tmuxSocket = r.optional<std::string>("tmuxSocket");
        return r.finish(std::move(t));
    }
};

}  // namespace brimlet
