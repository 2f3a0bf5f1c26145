// The transcript reader: tailing a file that grows in arbitrary pieces gives
// the same usage as parsing its complete lines in one go.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "FuzzSupport.h"
#include "core/agents/AgentTranscriptParser.h"
#include "core/agents/AgentTranscriptReader.h"

using namespace brimlet;

namespace {

std::filesystem::path scratchFile() {
    // Memory-backed where there is one: each input writes the file several times.
    std::filesystem::path folder = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                             : std::filesystem::temp_directory_path();
    return folder / ("brimlet-fuzz-transcript-" + std::to_string(::getpid()) + ".jsonl");
}

// The file, emptied, open for appending; one descriptor for the whole run.
int emptiedFile(const std::filesystem::path& path) {
    static int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
    return fd;
}

void append(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) std::abort();
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = scratchFile();
    std::string_view input = fuzz::bytes(data, size);
    uint8_t choice = fuzz::takeByte(input);
    uint8_t step = fuzz::takeByte(input);
    AgentKind agent = (choice & 1) ? AgentKind::codex : AgentKind::claude;

    AgentTranscriptParser whole(agent);
    size_t start = 0;
    for (size_t newline; (newline = input.find('\n', start)) != std::string_view::npos; start = newline + 1)
        if (newline > start) whole.consume(input.substr(start, newline - start));

    int fd = emptiedFile(path);
    AgentTranscriptReader reader(path, agent);
    // Pieces of a size the input chooses, so lines are cut everywhere, but
    // only a few of them: each costs a write and a read of the file.
    size_t piece = std::max<size_t>(1 + step % 97, input.size() / 6);
    for (size_t at = 0; at < input.size(); at += piece) {
        append(fd, input.substr(at, piece));
        reader.readNew();
    }
    reader.readNew();
    fuzz::fuzzCheck(reader.usage() == whole.usage, "tailing equals a whole-line parse");
    return 0;
}
