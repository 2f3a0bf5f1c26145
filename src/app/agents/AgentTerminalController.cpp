#include "app/agents/AgentTerminalController.h"

#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/shell/ProcessRunner.h"
#include "core/agents/AgentReplyText.h"
#include "core/agents/AgentTerminalScripts.h"
#include "core/agents/AgentText.h"
#include "core/agents/PseudoTerminalOwner.h"
#include "platform/Platform.h"

namespace brimlet::AgentTerminalController {

namespace {

constexpr std::string_view kYourTerminal = "your terminal";

bool runTmux(const std::string& tmux, const AgentTerminal& terminal, std::vector<std::string> command,
             std::string* output = nullptr) {
    ProcessResult result =
        ProcessRunner::run(tmux, tmuxArguments(terminal, std::move(command)), std::nullopt, tmuxTimeLimit);
    if (output) *output = result.output;
    return result.status == 0;
}

// The terminal device whose emulator shows the agent: inside tmux, the tty
// of the client attached to the pane's session; else the agent's own.
std::optional<std::string> visibleTTY(const AgentTerminal& terminal) {
    if (terminal.tmuxPane) {
        if (auto tmux = tmuxPath()) {
            std::string output;
            if (runTmux(*tmux, terminal, {"display-message", "-p", "-t", *terminal.tmuxPane, "#{client_tty}"},
                        &output)) {
                std::string tty(AgentText::trimmed(output));
                if (!tty.empty()) return tty;
            }
        }
    }
    return terminal.tty;
}

void raiseWindow(const AgentTerminal& terminal) {
    auto tty = visibleTTY(terminal);
    if (!tty) return;
    auto owners = PseudoTerminalOwner::processes(*tty);
    if (!owners.empty()) Platform::windowActivator().activateWindowOf(owners);
}

void copyToClipboard(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
}

}  // namespace

std::string ReplyResult::message() const {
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
    for (const char* path :
         {"/opt/homebrew/bin/tmux", "/usr/local/bin/tmux", "/usr/bin/tmux", "/run/current-system/sw/bin/tmux"})
        if (::access(path, X_OK) == 0) return std::string(path);
    return std::nullopt;
}

std::vector<std::string> tmuxArguments(const AgentTerminal& terminal, std::vector<std::string> command) {
    std::vector<std::string> arguments;
    if (terminal.tmuxSocket) arguments = {"-S", *terminal.tmuxSocket};
    arguments.insert(arguments.end(), std::make_move_iterator(command.begin()), std::make_move_iterator(command.end()));
    return arguments;
}

std::optional<std::string> runScript(std::string_view) {
    return std::nullopt;
}

bool canType(const std::optional<AgentTerminal>& terminal) {
    return terminal && terminal->tmuxPane && tmuxPath();
}

void focus(const std::optional<AgentTerminal>& terminal) {
    if (!terminal) return;
    if (terminal->tmuxPane) {
        if (auto tmux = tmuxPath()) {
            runTmux(*tmux, *terminal, {"select-window", "-t", *terminal->tmuxPane});
            runTmux(*tmux, *terminal, {"select-pane", "-t", *terminal->tmuxPane});
        }
    }
    if (terminal->tty) {
        auto bundle = AgentTerminalScripts::bundleID(*terminal);
        if (bundle == AgentTerminalScripts::itermBundleID) runScript(AgentTerminalScripts::itermFocus(*terminal->tty));
        if (bundle == AgentTerminalScripts::terminalBundleID)
            runScript(AgentTerminalScripts::terminalFocus(*terminal->tty));
    }
    raiseWindow(*terminal);
}

ReplyResult reply(std::string_view text, const std::optional<AgentTerminal>& terminal) {
    std::string cleaned = AgentReplyText::clean(text);
    if (cleaned.empty()) return ReplyResult::failed("Nothing to send");
    std::string name(kYourTerminal);
    if (terminal) name = terminal->appName().value_or(std::string(kYourTerminal));

    if (terminal && terminal->tmuxPane) {
        if (auto tmux = tmuxPath()) {
            // "--" first: a reply starting with "-" is text, not options.
            if (runTmux(*tmux, *terminal, {"send-keys", "-t", *terminal->tmuxPane, "-l", "--", cleaned})) {
                if (runTmux(*tmux, *terminal, {"send-keys", "-t", *terminal->tmuxPane, "Enter"}))
                    return ReplyResult::sent("tmux");
                // The text stands in the pane already; copying it too would type it twice.
                return ReplyResult::failed("Typed in tmux, but Enter didn't reach it");
            }
        }
    }
    if (terminal && terminal->tty) {
        auto bundle = AgentTerminalScripts::bundleID(*terminal);
        if (bundle == AgentTerminalScripts::itermBundleID &&
            runScript(AgentTerminalScripts::itermType(*terminal->tty, cleaned)) == "ok")
            return ReplyResult::sent("iTerm");
        if (bundle == AgentTerminalScripts::terminalBundleID &&
            runScript(AgentTerminalScripts::terminalType(*terminal->tty, cleaned)) == "ok")
            return ReplyResult::sent("Terminal");
    }
    copyToClipboard(cleaned);
    focus(terminal);
    return ReplyResult::copied(name);
}

}  // namespace brimlet::AgentTerminalController
