#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/AgentDecisionRecord.h"
#include "core/agents/AgentEvent.h"
#include "core/storage/Date.h"

namespace brimlet {

// The "Agents" folder of the data folder, where hook processes and the
// application leave state for each other: "app.json", "pending" (parked
// permission requests) and "decisions" (the answers), one compact JSON file
// per request id. Every write is atomic; the folders are private to the user
// (0700, files 0600). No cache: every call goes to the disk.
class AgentBridgeStore {
public:
    using Error = std::string;

    static constexpr std::string_view folderName = "Agents";
    static constexpr std::string_view appStatusName = "app.json";
    static constexpr std::string_view pendingName = "pending";
    static constexpr std::string_view decisionsName = "decisions";

    explicit AgentBridgeStore(std::filesystem::path directory) : directory_(std::move(directory)) {}
    // Over "Agents" inside BrimletPaths::dataDirectory().
    static AgentBridgeStore standard();

    const std::filesystem::path& directory() const { return directory_; }

    std::expected<void, Error> saveAppStatus(const AgentAppStatus& status) const;
    // Nothing when "app.json" is missing, empty or not a status.
    std::optional<AgentAppStatus> loadAppStatus() const;
    void removeAppStatus() const;

    std::expected<void, Error> writePending(const AgentEvent& event) const;
    void removePending(std::string_view id) const;
    // The readable ".json" files of "pending", oldest first; deletes nothing.
    std::vector<AgentEvent> loadPending() const;

    std::expected<void, Error> writeDecision(const AgentDecisionRecord& record) const;
    // Reads and deletes the decision for the request; nothing (and the file
    // left alone) when it is missing or unreadable.
    std::optional<AgentDecisionRecord> takeDecision(std::string_view id) const;
    // Deletes unreadable decision files and those `olderThan` seconds or older.
    void removeStaleDecisions(double olderThan, Date now) const;

    // The file name for a request id: only [A-Za-z0-9_-], at most 80 of them,
    // "request" when none is left, then ".json". No id can name a path
    // outside the folder.
    static std::string fileName(std::string_view id);

private:
    std::expected<void, Error> write(const JSONValue& json, const std::filesystem::path& path) const;
    std::filesystem::path pendingPath(std::string_view id) const;
    std::filesystem::path decisionPath(std::string_view id) const;

    std::filesystem::path directory_;
};

}  // namespace brimlet
