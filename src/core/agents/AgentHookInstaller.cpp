/*
 * Edits the hooks object of a settings document as a value: callers get a changed copy and their
 * input stays as it was. Install and uninstall share removingOurs, which walks events, groups and
 * handlers, and recognition rests on isOurs alone. Install strips old entries before it appends
 * new ones, so running it again with the same command gives the same document. The command and
 * script texts form the link from a settings entry to the executable.
 */
#include "core/agents/AgentHookInstaller.h"

#include <algorithm>

namespace brimlet::AgentHookInstaller {

namespace {

// A member that is not an array is kept; a group without a handler of ours
// is kept as it is; an event whose groups were all ours goes.
JSONValue::Object removingOurs(const JSONValue::Object& hooks) {
    JSONValue::Object out;
    for (const auto& [event, value] : hooks) {
        const JSONValue::Array* groups = value.asArray();
        if (!groups) {
            out.emplace(event, value);
            continue;
        }
        JSONValue::Array kept;
        for (const JSONValue& group : *groups) {
            const JSONValue* handlers = group.isObject() ? group["hooks"] : nullptr;
            if (!handlers || !handlers->asArray()) {
                kept.push_back(group);
                continue;
            }
            JSONValue::Array remaining;
            for (const JSONValue& handler : *handlers->asArray())
                if (!isOurs(handler)) remaining.push_back(handler);
            // Equal sizes mean that no handler of ours was here, which also keeps a group whose
            // handler list was already empty.
            if (remaining.size() == handlers->asArray()->size()) {
                kept.push_back(group);
            } else if (!remaining.empty()) {
                // A mixed group is copied so that its other members survive; only the handler list
                // is replaced.
                JSONValue::Object members = *group.asObject();
                members["hooks"] = JSONValue(std::move(remaining));
                kept.emplace_back(std::move(members));
            }
        }
        // An event whose array was empty from the start is kept; only one emptied by this loop is
        // dropped.
        if (!groups->empty() && kept.empty()) continue;
        out.emplace(event, JSONValue(std::move(kept)));
    }
    return out;
}

}  // namespace

// These lists also define a complete installation: after a name is added, isInstalled gives false
// for existing settings until install runs again.
const std::vector<std::string>& events(AgentKind agent) {
    static const std::vector<std::string> claude{"SessionStart",      "UserPromptSubmit", "PreToolUse", "PostToolUse",
                                                 "PermissionRequest", "Notification",     "Stop",       "SessionEnd"};
    static const std::vector<std::string> codex{"SessionStart", "UserPromptSubmit",  "PreToolUse",
                                                "PostToolUse",  "PermissionRequest", "Stop"};
    return agent == AgentKind::codex ? codex : claude;
}

// Inside single quotes a shell treats only the single quote as special, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. Empty text gives '', which
// is still one argument.
std::string shellQuote(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

std::string command(std::string_view scriptPath, AgentKind agent) {
    return shellQuote(scriptPath) + " " + std::string(rawValue(agent));
}

// exec lets the application take over the shell's standard input, output and exit status, and "$@"
// carries the agent's name along. When the executable is gone, cat drains the input so that the
// agent does not write to a closed pipe.
std::string script(std::string_view appExecutable) {
    return "#!/bin/sh\n"
           "# Installed by BrimletBrimlet: passes Claude Code and Codex hook events to the app.\n"
           "# Remove the hooks in BrimletBrimlet Settings > Coding Agents. If the app is gone,\n"
           "# this does nothing.\n"
           "APP=" +
           shellQuote(appExecutable) +
           "\n"
           "if [ -x \"$APP\" ]; then\n"
           "  exec \"$APP\" --agent-hook \"$@\"\n"
           "fi\n"
           "cat >/dev/null\n"
           "exit 0\n";
}

bool isOurs(const JSONValue& handler) {
    const JSONValue* command = handler["command"];
    if (!command) return false;
    auto text = command->stringValue();
    // Matching part of the text finds entries whatever folder the script was in when they were
    // added. A changed scriptName would leave older entries unrecognised.
    return text && text->find(scriptName) != std::string::npos;
}

JSONValue install(const JSONValue* document, AgentKind agent, std::string_view commandText) {
    // A missing document, or one that is not an object, starts out empty, and so does a hooks
    // member that is not an object.
    JSONValue::Object root = document && document->asObject() ? *document->asObject() : JSONValue::Object();
    JSONValue::Object hooks;
    if (auto it = root.find("hooks"); it != root.end() && it->second.asObject()) hooks = *it->second.asObject();
    hooks = removingOurs(hooks);
    for (const std::string& event : events(agent)) {
        JSONValue::Array groups;
        // A member that is not an array cannot take a group, so for the agent's own events it
        // gives way to a new list.
        if (auto it = hooks.find(event); it != hooks.end() && it->second.asArray()) groups = *it->second.asArray();
        // The bridge derives its longest wait from permissionTimeout, so a permission entry has to
        // carry that value; with the 15 seconds of the other events the agent would give up long
        // before the user's time is over.
        int timeout = event == "PermissionRequest" ? permissionTimeout : eventTimeout;
        JSONValue handler =
            JSONValue::object({{"type", "command"}, {"command", std::string(commandText)}, {"timeout", timeout}});
        groups.push_back(JSONValue::object({{"hooks", JSONValue::array({handler})}}));
        hooks.insert_or_assign(event, JSONValue(std::move(groups)));
    }
    root.insert_or_assign("hooks", JSONValue(std::move(hooks)));
    return JSONValue(std::move(root));
}

// The hooks member itself stays, as an empty object when it held nothing but our entries. A
// document without a hooks object comes back unchanged.
JSONValue uninstall(const JSONValue& document) {
    const JSONValue::Object* root = document.asObject();
    const JSONValue* hooks = document["hooks"];
    if (!root || !hooks || !hooks->asObject()) return document;
    JSONValue::Object out = *root;
    out.insert_or_assign("hooks", JSONValue(removingOurs(*hooks->asObject())));
    return JSONValue(std::move(out));
}

std::set<std::string> installedEvents(const JSONValue* document) {
    std::set<std::string> found;
    const JSONValue* hooks = document ? (*document)["hooks"] : nullptr;
    if (!hooks || !hooks->asObject()) return found;
    for (const auto& [event, value] : *hooks->asObject()) {
        const JSONValue::Array* groups = value.asArray();
        if (!groups) continue;
        // One handler of ours in one group is enough for the event to count.
        bool ours = std::any_of(groups->begin(), groups->end(), [](const JSONValue& group) {
            const JSONValue* handlers = group.isObject() ? group["hooks"] : nullptr;
            return handlers && handlers->asArray() &&
                   std::any_of(handlers->asArray()->begin(), handlers->asArray()->end(), isOurs);
        });
        if (ours) found.insert(event);
    }
    return found;
}

// Extra events do not matter, but a partial set counts as not installed: with seven of Claude's
// eight events present the result is false.
bool isInstalled(const JSONValue* document, AgentKind agent) {
    auto installed = installedEvents(document);
    const auto& wanted = events(agent);
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& e) { return installed.contains(e); });
}

}  // namespace brimlet::AgentHookInstaller
