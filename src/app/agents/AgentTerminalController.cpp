/*
 * Delivers a reply by trying typed routes in a fixed order: tmux, screen, kitty, then two
 * script-driven terminals; if none takes it, the text goes on the clipboard and the terminal is
 * brought forward. The route helpers return an empty optional when they count nothing as typed, so
 * reply() moves on to the next route, and a result once text has landed, which ends the search.
 * Programs run as argument lists under a time limit, and exit status 0 means success. Nothing is
 * remembered between calls: executables, ttys and windows are looked up afresh each time.
 */
#include "app/agents/AgentTerminalController.h"

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/kit/ProcessRunner.h"
#include "core/agents/AgentReplyText.h"
#include "core/agents/AgentTerminalScripts.h"
#include "core/agents/AgentTerminalTyping.h"
#include "core/agents/AgentText.h"
#include "core/agents/KittyRemoteControl.h"
#include "core/agents/PseudoTerminalOwner.h"
#include "platform/Platform.h"

namespace brimlet::AgentTerminalController {

namespace {

// Used by reply() when terminalName() finds nothing, so the message reads "Copied. Paste it in
// your terminal with Ctrl+Shift+V".
constexpr std::string_view kYourTerminal = "your terminal";

// The output is handed over even when the command fails, so a caller must check the returned bool
// before reading it.
bool runCommand(const std::string& executable, const std::vector<std::string>& arguments,
                std::string* output = nullptr, std::chrono::milliseconds timeLimit = commandTimeLimit) {
    ProcessResult result = ProcessRunner::run(executable, arguments, std::nullopt, timeLimit);
    if (output) *output = result.output;
    return result.status == 0;
}

// Runs under the default commandTimeLimit, two seconds for each tmux command.
bool runTmux(const std::string& tmux, const AgentTerminal& terminal, std::vector<std::string> command,
             std::string* output = nullptr) {
    return runCommand(tmux, tmuxArguments(terminal, std::move(command)), output);
}

// The order of the list is the order of preference. Empty paths are skipped, so a caller can pass
// an empty string for a place that does not exist.
std::optional<std::string> firstExecutable(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths)
        if (!path.empty() && ::access(path.c_str(), X_OK) == 0) return path;
    return std::nullopt;
}

// Searches fixed folders rather than PATH, and the first hit wins: a copy in /usr/local/bin is
// taken before one in /usr/bin.
std::optional<std::string> inUsualFolders(const std::string& name) {
    return firstExecutable({"/opt/homebrew/bin/" + name, "/usr/local/bin/" + name, "/usr/bin/" + name,
                            "/run/current-system/sw/bin/" + name});
}

// "-S <session>", and "-p <window>" when the window is known.
std::vector<std::string> screenArguments(const AgentTerminal& terminal, std::vector<std::string> command) {
    // screenSession is dereferenced unchecked, so callers must know it is set. For session "a",
    // window "2" and the command {"-X", "stuff", "hi"} the result is: -S a -p 2 -X stuff hi.
    std::vector<std::string> arguments{"-S", *terminal.screenSession};
    if (terminal.screenWindow) arguments.insert(arguments.end(), {"-p", *terminal.screenWindow});
    arguments.insert(arguments.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return arguments;
}

// Needs both kittySocket and kittyWindow to be set. The rest goes after the match, so window 3
// with "send-text" and {"--", "hi"} gives: @ --to <socket> send-text --match id:3 -- hi.
std::vector<std::string> kittyArguments(const AgentTerminal& terminal, const std::string& command,
                                        std::vector<std::string> rest = {}) {
    std::vector<std::string> arguments{"@", "--to", *terminal.kittySocket, command, "--match",
                                       "id:" + *terminal.kittyWindow};
    arguments.insert(arguments.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return arguments;
}

// Only says that a session is recorded and screen is installed. Whether the window still exists
// comes out in typeIntoScreen(), with its first command.
bool typesIntoScreen(const AgentTerminal& terminal) {
    return terminal.screenSession && screenPath();
}

// kitty reads the match as a query ("id:1 or title:x"): only a window
// number keeps the reply to the agent's own window.
bool isKittyWindowID(const std::string& window) {
    // "12" passes; an empty string and "1 or title:x" do not.
    return !window.empty() && window.find_first_not_of("0123456789") == std::string::npos;
}

// Also guards the dereferences further on: typeIntoKitty(), focusKitty() and kittyArguments() read
// both optionals without a check, so they must be reached through a true answer from here.
bool typesIntoKitty(const AgentTerminal& terminal) {
    if (!terminal.kittySocket || !terminal.kittyWindow || !isKittyWindowID(*terminal.kittyWindow)) return false;
    return KittyRemoteControl(*terminal.kittySocket).canReach() || kittyPath();
}

// kitty's command line is slow to start, so it is asked only where it may
// succeed where the socket did not: an address the client does not speak,
// or kitty refusing the client itself rather than the window.
bool worthKittysCommandLine(const KittyRemoteControl& kitty, const KittyRemoteControl::Response& response) {
    if (!kitty.canReach()) return true;
    // A window the socket reports as missing would be missing for the command line too, so that
    // refusal ends the kitty route. A response of another kind is not retried either.
    return response.kind == KittyRemoteControl::Response::Kind::refused && !response.isNoMatchingWindow();
}

// Both programs report success for a window that is gone, so each first asks
// about the window with a command that fails when it is missing.
std::optional<ReplyResult> typeIntoScreen(const AgentTerminal& terminal, const std::string& text) {
    auto screen = screenPath();
    if (!screen || !runCommand(*screen, screenArguments(terminal, {"-Q", "number"}))) return std::nullopt;
    auto pieces = AgentTerminalTyping::screenStuff(text);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Each piece is a separate run of screen, in order. With three pieces, a failure on the
        // first returns nothing and leaves the other routes open; a failure on the second reports
        // a partial reply and ends the search.
        if (runCommand(*screen, screenArguments(terminal, {"-X", "stuff", pieces[i]}))) continue;
        if (i == 0) return std::nullopt;
        // Part of the text stands in the window already; copying it too would type it twice.
        return ReplyResult::failed("Typed in screen, but not all of it reached it");
    }
    return ReplyResult::sent("screen");
}

// "get-colors" serves as the probe: it changes nothing and fails when no window matches. Probe and
// typing are two runs with kittyTimeLimit each, so a slow kitty can hold the caller for up to
// twenty seconds.
std::optional<ReplyResult> typeIntoKittyByCommandLine(const AgentTerminal& terminal, const std::string& text) {
    auto kitty = kittyPath();
    if (!kitty || !runCommand(*kitty, kittyArguments(terminal, "get-colors"), nullptr, kittyTimeLimit))
        return std::nullopt;
    // The "--" keeps a reply that starts with "-" from being read as an option.
    if (!runCommand(*kitty, kittyArguments(terminal, "send-text", {"--", AgentTerminalTyping::kittyText(text)}),
                    nullptr, kittyTimeLimit))
        return std::nullopt;
    return ReplyResult::sent("kitty");
}

std::optional<ReplyResult> typeIntoKitty(const AgentTerminal& terminal, const std::string& text) {
    KittyRemoteControl kitty(*terminal.kittySocket);
    // Stays as constructed when the socket can't be reached. worthKittysCommandLine() tests
    // canReach() before it looks at the response, so that case goes to the command line.
    KittyRemoteControl::Response check;
    if (kitty.canReach()) check = kitty.checkWindow(*terminal.kittyWindow);
    if (!check.isAccepted()) {
        if (worthKittysCommandLine(kitty, check)) return typeIntoKittyByCommandLine(terminal, text);
        return std::nullopt;
    }
    // Once the window check has passed, the command line is no longer tried. A send that fails
    // without being partly refused returns nothing, and reply() goes on to its next route.
    auto sent = kitty.sendText(*terminal.kittyWindow, AgentTerminalTyping::kittyBytes(text));
    if (sent.isAccepted()) return ReplyResult::sent("kitty");
    // Refused piece by piece: some pieces stand in the window already, and
    // copying the text too would type them twice.
    if (sent.isPartlyRefused()) return ReplyResult::failed("Typed in kitty, but not all of it reached it");
    return std::nullopt;
}

// Makes the same choice between socket and command line as typing does, but drops the outcome:
// focusing is best effort, and raiseWindow() follows in any case.
void focusKitty(const AgentTerminal& terminal) {
    KittyRemoteControl kitty(*terminal.kittySocket);
    KittyRemoteControl::Response focused;
    if (kitty.canReach()) focused = kitty.focusWindow(*terminal.kittyWindow);
    if (!focused.isAccepted() && worthKittysCommandLine(kitty, focused))
        if (auto path = kittyPath())
            runCommand(*path, kittyArguments(terminal, "focus-window"), nullptr, kittyTimeLimit);
}

// The terminal device whose emulator shows the agent: inside tmux, the tty
// of the client attached to the pane's session; else the agent's own.
std::optional<std::string> visibleTTY(const AgentTerminal& terminal) {
    // Inside tmux the agent's own tty is the pane's, whose master side the tmux server holds.
    // Looking up its owner would find tmux and not the emulator with the window.
    if (terminal.tmuxPane) {
        if (auto tmux = tmuxPath()) {
            std::string output;
            if (runTmux(*tmux, terminal, {"display-message", "-p", "-t", *terminal.tmuxPane, "#{client_tty}"},
                        &output)) {
                // The output ends in a newline, which would spoil the device path. It is blank
                // when no client is attached, and then the agent's own tty is used.
                std::string tty(AgentText::trimmed(output));
                if (!tty.empty()) return tty;
            }
        }
    }
    return terminal.tty;
}

// The processes holding the master side of that device: the emulator.
std::vector<int32_t> emulatorProcesses(const AgentTerminal& terminal) {
    // An empty list means the emulator is unknown; raiseWindow() then does nothing and
    // terminalName() falls back to the recorded name.
    auto tty = visibleTTY(terminal);
    return tty ? PseudoTerminalOwner::processes(*tty) : std::vector<int32_t>{};
}

void raiseWindow(const AgentTerminal& terminal) {
    auto owners = emulatorProcesses(terminal);
    if (!owners.empty()) Platform::windowActivator().activateWindowOf(owners);
}

void copyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    // Allocated only after the null check, because the clipboard takes ownership in setMimeData()
    // and nothing else would delete it.
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
}

}  // namespace

std::string ReplyResult::message() const {
    // What text holds depends on the kind: sent("tmux") becomes "Sent to tmux", while a failure
    // already carries its whole sentence.
    switch (kind) {
        case Kind::sent:
            return "Sent to " + text;
        case Kind::copied:
            // Terminals on Linux paste with Ctrl+Shift+V.
            return "Copied. Paste it in " + text + " with Ctrl+Shift+V";
        case Kind::failed:
            return text;
    }
    return text;
}

std::optional<std::string> tmuxPath() {
    return inUsualFolders("tmux");
}

std::optional<std::string> screenPath() {
    return inUsualFolders("screen");
}

std::optional<std::string> kittyPath() {
    if (auto found = inUsualFolders("kitty")) return found;
    // Where kitty's own installer puts it.
    const char* home = std::getenv("HOME");
    // With HOME unset or empty an empty path is passed, which firstExecutable() skips, so no path
    // starting at the root folder is tried.
    return firstExecutable({home && *home ? std::string(home) + "/.local/kitty.app/bin/kitty" : std::string()});
}

std::vector<std::string> tmuxArguments(const AgentTerminal& terminal, std::vector<std::string> command) {
    std::vector<std::string> arguments;
    // -S is an option of tmux itself and must stand before the subcommand. Without it tmux talks
    // to its default server.
    if (terminal.tmuxSocket) arguments = {"-S", *terminal.tmuxSocket};
    arguments.insert(arguments.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return arguments;
}

// Has no value in any case, so the comparisons with "ok" in reply() are false and those terminals
// get the clipboard.
std::optional<std::string> runScript(std::string_view) {
    return std::nullopt;
}

std::optional<std::string> terminalName(const std::optional<AgentTerminal>& terminal) {
    if (!terminal) return std::nullopt;
    // For an agent in tmux this runs a tmux command to find the client's tty, so the name is not
    // free to ask for.
    if (auto owners = emulatorProcesses(*terminal); !owners.empty())
        if (auto name = Platform::windowActivator().applicationNameOf(owners); name && !name->empty()) return name;
    return terminal->appName();
}

// Tests what is recorded and installed, by the same rules as reply(). True is no promise: if the
// window is gone, the reply can still end up on the clipboard.
bool canType(const std::optional<AgentTerminal>& terminal) {
    if (!terminal) return false;
    return (terminal->tmuxPane && tmuxPath()) || typesIntoScreen(*terminal) || typesIntoKitty(*terminal);
}

// Works from the inside out: the multiplexer's window first, then the emulator's, then the desktop
// window. Results are ignored, so a step that fails does not keep the later ones from their try.
void focus(const std::optional<AgentTerminal>& terminal) {
    if (!terminal) return;
    if (terminal->tmuxPane) {
        if (auto tmux = tmuxPath()) {
            // Given a pane, select-window brings up the window that contains it; select-pane then
            // makes it the active one among that window's panes.
            runTmux(*tmux, *terminal, {"select-window", "-t", *terminal->tmuxPane});
            runTmux(*tmux, *terminal, {"select-pane", "-t", *terminal->tmuxPane});
        }
    }
    if (terminal->screenSession && terminal->screenWindow)
        if (auto screen = screenPath())
            runCommand(*screen, {"-S", *terminal->screenSession, "-X", "select", *terminal->screenWindow});
    if (typesIntoKitty(*terminal)) focusKitty(*terminal);
    if (terminal->tty) {
        auto bundle = AgentTerminalScripts::bundleID(*terminal);
        if (bundle == AgentTerminalScripts::itermBundleID) runScript(AgentTerminalScripts::itermFocus(*terminal->tty));
        if (bundle == AgentTerminalScripts::terminalBundleID)
            runScript(AgentTerminalScripts::terminalFocus(*terminal->tty));
    }
    raiseWindow(*terminal);
}

ReplyResult reply(std::string_view text, const std::optional<AgentTerminal>& terminal) {
    // Emptiness is tested after cleaning, so text that cleans down to nothing is neither typed nor
    // copied over what the clipboard holds.
    std::string cleaned = AgentReplyText::clean(text);
    if (cleaned.empty()) return ReplyResult::failed("Nothing to send");

    if (terminal && terminal->tmuxPane) {
        if (auto tmux = tmuxPath()) {
            // "--" first: a reply starting with "-" is text, not options.
            if (runTmux(*tmux, *terminal,
                        {"send-keys", "-t", *terminal->tmuxPane, "-l", "--", AgentTerminalTyping::tmuxLiteral(cleaned)})) {
                // Enter needs its own command: under the -l above, tmux would type the word
                // "Enter" as five letters instead of pressing the key.
                if (runTmux(*tmux, *terminal, {"send-keys", "-t", *terminal->tmuxPane, "Enter"}))
                    return ReplyResult::sent("tmux");
                // The text stands in the pane already; copying it too would type it twice.
                return ReplyResult::failed("Typed in tmux, but Enter didn't reach it");
            }
        }
    }
    // A failed result counts as an answer too and returns here. Only an empty optional lets the
    // next route have a try.
    if (terminal && typesIntoScreen(*terminal))
        if (auto typed = typeIntoScreen(*terminal, cleaned)) return *typed;
    if (terminal && typesIntoKitty(*terminal))
        if (auto typed = typeIntoKitty(*terminal, cleaned)) return *typed;
    if (terminal && terminal->tty) {
        auto bundle = AgentTerminalScripts::bundleID(*terminal);
        if (bundle == AgentTerminalScripts::itermBundleID &&
            runScript(AgentTerminalScripts::itermType(*terminal->tty, cleaned)) == "ok")
            return ReplyResult::sent("iTerm");
        if (bundle == AgentTerminalScripts::terminalBundleID &&
            runScript(AgentTerminalScripts::terminalType(*terminal->tty, cleaned)) == "ok")
            return ReplyResult::sent("Terminal");
    }
    // Copied before the window comes forward, so the text is ready to paste when it does. Without
    // a terminal the copy still happens, and focus() does nothing.
    copyToClipboard(cleaned);
    focus(terminal);
    return ReplyResult::copied(terminalName(terminal).value_or(std::string(kYourTerminal)));
}

}  // namespace brimlet::AgentTerminalController
