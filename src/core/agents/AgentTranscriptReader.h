#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/agents/AgentKind.h"
#include "core/agents/AgentTranscriptParser.h"
#include "core/agents/AgentUsage.h"

namespace brimlet {

// Tails one transcript file: each read takes only the bytes appended since
// the last, in bounded chunks, and hands complete lines to the parser. The
// file is opened only when it is a regular file, and never blocks.
class AgentTranscriptReader {
public:
    static constexpr size_t chunkBytes = 1024 * 1024;
    // A line longer than this is skipped rather than held in memory.
    static constexpr size_t maxLineBytes = 32 * 1024 * 1024;

    AgentTranscriptReader(std::filesystem::path path, AgentKind agent);

    // A file that shrank was replaced or cut: it is read again from the start.
    void readNew();

    const std::filesystem::path& path() const { return path_; }
    const AgentUsage& usage() const { return parser_.usage; }
    uint64_t offset() const { return offset_; }

private:
    void take(std::string_view bytes);
    void finishLine(std::string_view line);

    std::filesystem::path path_;
    AgentTranscriptParser parser_;
    uint64_t offset_ = 0;
    std::string remainder_;  // the unfinished last line
    bool skippingLine_ = false;
};

}  // namespace brimlet
