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
    std::optional<std::string> screenSession;   // STY ("12345.pts-0.host")
    std::optional<std::string> screenWindow;    // WINDOW, the window's number in that session
    std::optional<std::string> kittySocket;     // KITTY_LISTEN_ON: set only with remote control on
    std::optional<std::string> kittyWindow;     // KITTY_WINDOW_ID

    // Reads only the given map: values are trimmed, and empty ones count as
    // unset. The tmux pane is taken only inside tmux (TMUX set), the screen
    // window only inside screen (STY set).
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
            .set("screenSession", t.screenSession)
            .set("screenWindow", t.screenWindow)
            .set("kittySocket", t.kittySocket)
            .set("kittyWindow", t.kittyWindow)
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
        t.screenSession = r.optional<std::string>("screenSession");
        t.screenWindow = r.optional<std::string>("screenWindow");
        t.kittySocket = r.optional<std::string>("kittySocket");
        t.kittyWindow = r.optional<std::string>("kittyWindow");
        return r.finish(std::move(t));
    }
};

}  // namespace brimlet
