// The transcript reader on a 100 MB Claude Code transcript: the first read,
// then one appended line at a time, which must cost the same whatever the
// file's size.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "core/agents/AgentTranscriptReader.h"

namespace {

// Writes synthetic transcripts of alternating user and assistant lines and times a reader over
// them. measure fills a file, has a new reader take it in with one call, then appends single lines
// and times another call on that same reader after each. main does this at 1 MB and at 100 MB, so
// the two per-line figures show whether the cost grows with the file.
std::string assistantLine(int n) {
    return R"({"type":"assistant","isSidechain":false,"sessionId":"bench","message":{"id":"msg_)" + std::to_string(n) +
           R"(","role":"assistant","model":"m","content":[{"type":"text","text":"Working on it: )" +
           std::string(600, 'w') +
           R"("}],"usage":{"input_tokens":12,"output_tokens":340,"cache_read_input_tokens":51000,)"
           R"("cache_creation_input_tokens":800}},"requestId":"req_)" +
           std::to_string(n) +
           R"("})"
           "\n";
}

// About 1.5 kB, most of it filler. The line break is an ordinary literal because a raw string
// would hold a backslash and an n instead.
std::string userLine(int n) {
    return R"({"type":"user","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t)" +
           std::to_string(n) + R"(","content":")" + std::string(1400, 'r') +
           R"("}]}})"
           "\n";
}

double millisecondsOf(auto&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void measure(const std::filesystem::path& path, uint64_t targetBytes) {
    {
        // The inner scope closes the stream, which flushes it, before the size is taken and the
        // reader starts.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        uint64_t written = 0;
        // Stops at the first pair that reaches the target, so the file may run over by less than
        // one pair, roughly 2.4 kB.
        for (int n = 0; written < targetBytes; ++n) {
            std::string lines = userLine(n) + assistantLine(n);
            out << lines;
            written += lines.size();
        }
    }
    auto size = std::filesystem::file_size(path);
    brimlet::AgentTranscriptReader reader(path, brimlet::AgentKind::claude);
    double first = millisecondsOf([&] { reader.readNew(); });
    double appended = 0;
    const int appends = 50;
    for (int i = 0; i < appends; ++i) {
        // The temporary stream closes at the end of this statement, so the line is in the file
        // before timing starts. Numbers from 1000000 stay clear of those already written, about
        // 41,000 pairs in the large file.
        std::ofstream(path, std::ios::binary | std::ios::app) << assistantLine(1000000 + i);
        appended += millisecondsOf([&] { reader.readNew(); });
    }
    // Decimal megabytes over seconds: 100 MB read in 400 ms is 250 MB/s.
    double megabytesPerSecond = static_cast<double>(size) / 1e6 / (first / 1000.0);
    double perLine = appended / appends;
    char line[160];
    std::printf("%.1f MB transcript (output tokens %lld)\n", static_cast<double>(size) / 1e6,
                static_cast<long long>(reader.usage().outputTokens));
    // Transcripts are read at memory speed; a new line is handled on the tick that sees it.
    std::snprintf(line, sizeof line, "  first read %.1f ms (%.0f MB/s)", first, megabytesPerSecond);
    brimlet::bench::report(line, "at least 200 MB/s", megabytesPerSecond >= 200);
    std::snprintf(line, sizeof line, "  one appended line %.3f ms (mean of %d)", perLine, appends);
    brimlet::bench::report(line, "at most 0.04 ms", perLine <= 0.04);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench-agent-transcript-XXXXXX";
    // mkdtemp fills in the X characters in place, so the pattern has to be a writable array.
    if (!mkdtemp(pattern)) return 1;
    std::filesystem::path dir = pattern;
    measure(dir / "small.jsonl", 1'000'000);
    measure(dir / "large.jsonl", 100'000'000);
    std::filesystem::remove_all(dir);
    return 0;
}
