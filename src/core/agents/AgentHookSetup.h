#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/agents/AgentKind.h"
#include "core/storage/JSONValue.h"

namespace brimlet {

// The file work of connecting the agents: the hook script in the data
// folder's "bin", our entries in each agent's settings file with a one-time
// backup beside it, and the state the settings pane shows.
namespace AgentHookSetup {

struct Status {
    bool connected = false;    // every event of the agent carries our entry
    bool agentFound = false;   // the agent's settings folder exists
    std::string settingsPath;  // for display, the home folder as "~"

    friend bool operator==(const Status&, const Status&) = default;
};

struct SetupError {
    enum class Kind {
        unreadable,  // the settings file is not a JSON object; it was left alone
        failed,      // a folder, the script, the backup or the file could not be written
    };
    Kind kind = Kind::failed;
    std::string detail;  // the "~" path for unreadable, else the system's message

    // What the settings pane shows.
    std::string description() const;

    friend bool operator==(const SetupError&, const SetupError&) = default;
};

inline constexpr std::string_view backupExtension = "brimletbrimlet-backup";

// ~/.claude or ~/.codex, and the settings file inside it.
std::filesystem::path configFolder(AgentKind agent);
std::filesystem::path settingsFile(AgentKind agent);
// "bin/brimletbrimlet-hook" in the data folder.
std::filesystem::path scriptPath();
// This process's executable, which the script starts.
std::filesystem::path currentExecutable();

Status status(AgentKind agent);
bool anyConnected();

std::expected<void, SetupError> connect(AgentKind agent,
                                        const std::filesystem::path& appExecutable = currentExecutable());
std::expected<void, SetupError> disconnect(AgentKind agent);

// Writes the script only when its text changed, then sets mode 0755. The
// folder must belong to the user and be writable by nobody else.
std::expected<void, SetupError> writeScript(const std::filesystem::path& appExecutable = currentExecutable());

// The settings document, or nothing for a missing or blank file.
std::expected<std::optional<JSONValue>, SetupError> loadForEditing(const std::filesystem::path& file);
// Pretty JSON with a final line break, atomically. With `backUp`, the file as
// it was before our first change is kept beside it first; when that copy
// cannot be made the file is not touched.
std::expected<void, SetupError> save(const JSONValue& document, const std::filesystem::path& file, bool backUp);

std::string tildePath(const std::filesystem::path& path);

// The "hooks" object to paste by hand.
std::string manualSnippet(AgentKind agent);

}  // namespace AgentHookSetup

}  // namespace brimlet
