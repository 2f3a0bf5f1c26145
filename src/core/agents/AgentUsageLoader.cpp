/*
 * Keeps a reader for each session and returns its usage after reading what was appended.
 */
#include "core/agents/AgentUsageLoader.h"

namespace brimlet {

std::optional<AgentUsage> AgentUsageLoader::read(std::string_view sessionID, const std::filesystem::path& path,
                                                 AgentKind agent) {
    auto found = readers_.find(sessionID);
    // A new path replaces the old reader, discarding its offset and totals.
    if (found == readers_.end() || found->second->path() != path) {
        auto reader = std::make_unique<AgentTranscriptReader>(path, agent);
        found = readers_.insert_or_assign(std::string(sessionID), std::move(reader)).first;
    }
    AgentTranscriptReader& reader = *found->second;
    reader.readNew();
    const AgentUsage& usage = reader.usage();
    // Presence is tested, not value, so a limit of 0 percent still counts.
    if (usage.totalTokens() < 1 && !usage.primaryLimitPercent) return std::nullopt;
    return usage;
}

}  // namespace brimlet
