#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/agents/AgentKind.h"
#include "core/agents/AgentTranscriptReader.h"
#include "core/agents/AgentUsage.h"

namespace brimlet {

// One transcript reader per session, kept between reads so each read costs
// only what was appended. Not thread-safe: the application calls it from
// one worker thread.
class AgentUsageLoader {
public:
    // The session's usage after reading what is new, or nothing while the
    // transcript has shown no tokens and no rate limit. A changed path starts
    // a new reader from the start of the new file.
    std::optional<AgentUsage> read(std::string_view sessionID, const std::filesystem::path& path, AgentKind agent);

private:
    std::map<std::string, std::unique_ptr<AgentTranscriptReader>, std::less<>> readers_;
};

}  // namespace brimlet
