/*
 * Builds AppleScript source as plain strings. Each script walks windows and tabs, and for iTerm
 * also the sessions of a tab, until one has the given tty, acts on it and returns "ok". The tty
 * and the text land inside double-quoted literals, so both must pass through quoted first. The
 * typing scripts end with "missing" when nothing matched; the focus scripts have no such line, so
 * "ok" is their one sign of a match.
 */
#include "core/agents/AgentTerminalScripts.h"

namespace brimlet::AgentTerminalScripts {

namespace {

// Opens a block that the caller has to close with "end tell". The bundle is inserted unescaped,
// which suits the two constants passed here.
std::string tellApplication(std::string_view bundle) {
    return "tell application id \"" + std::string(bundle) + "\"\n";
}

}  // namespace

std::optional<std::string> bundleID(const std::optional<std::string>& program) {
    // Comparing an empty optional with a text is simply false, so a missing program falls through
    // to nothing.
    if (program == "Apple_Terminal") return std::string(terminalBundleID);
    if (program == "iTerm.app") return std::string(itermBundleID);
    return std::nullopt;
}

std::optional<std::string> bundleID(const AgentTerminal& terminal) {
    // A present identifier wins even when it is neither of the two scriptable apps; the program is
    // then not consulted.
    if (terminal.bundleID) return terminal.bundleID;
    return bundleID(terminal.program);
}

std::string quoted(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out;
}

// Text and Return go out as two writes, both with "newline no", so iTerm adds no line break and
// character 13 is the one that submits. Returning at the first match keeps the text from being
// typed twice.
std::string itermType(std::string_view tty, std::string_view text) {
    return tellApplication(itermBundleID) +
           "    repeat with w in windows\n"
           "        repeat with t in tabs of w\n"
           "            repeat with s in sessions of t\n"
           "                if tty of s is \"" +
           quoted(tty) +
           "\" then\n"
           "                    tell s to write text \"" +
           quoted(text) +
           "\" newline no\n"
           "                    tell s to write text (character id 13) newline no\n"
           "                    return \"ok\"\n"
           "                end if\n"
           "            end repeat\n"
           "        end repeat\n"
           "    end repeat\n"
           "end tell\n"
           "return \"missing\"";
}

// "in t" aims the text at the existing tab; without it Terminal would open a new window. "do
// script" sends the Return itself, so none is added here.
std::string terminalType(std::string_view tty, std::string_view text) {
    return tellApplication(terminalBundleID) +
           "    repeat with w in windows\n"
           "        repeat with t in tabs of w\n"
           "            if tty of t is \"" +
           quoted(tty) +
           "\" then\n"
           "                do script \"" +
           quoted(text) +
           "\" in t\n"
           "                return \"ok\"\n"
           "            end if\n"
           "        end repeat\n"
           "    end repeat\n"
           "end tell\n"
           "return \"missing\"";
}

// Selects from the outside in, window, tab, then session, so that the right pane of a split tab
// gets the focus.
std::string itermFocus(std::string_view tty) {
    return tellApplication(itermBundleID) +
           "    repeat with w in windows\n"
           "        repeat with t in tabs of w\n"
           "            repeat with s in sessions of t\n"
           "                if tty of s is \"" +
           quoted(tty) +
           "\" then\n"
           "                    select w\n"
           "                    tell t to select\n"
           "                    tell s to select\n"
           "                    activate\n"
           "                    return \"ok\"\n"
           "                end if\n"
           "            end repeat\n"
           "        end repeat\n"
           "    end repeat\n"
           "end tell";
}

// Setting the window's index to 1 puts it before Terminal's other windows; activate then raises
// the application itself.
std::string terminalFocus(std::string_view tty) {
    return tellApplication(terminalBundleID) +
           "    repeat with w in windows\n"
           "        repeat with t in tabs of w\n"
           "            if tty of t is \"" +
           quoted(tty) +
           "\" then\n"
           "                set selected tab of w to t\n"
           "                set index of w to 1\n"
           "                activate\n"
           "                return \"ok\"\n"
           "            end if\n"
           "        end repeat\n"
           "    end repeat\n"
           "end tell";
}

}  // namespace brimlet::AgentTerminalScripts
