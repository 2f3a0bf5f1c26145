/*
 * Feeds a growing file to the parser line by line. readNew() reads from offset_ up to the size
 * seen at opening, and take() splits each chunk at newlines, carrying an unfinished line over in
 * remainder_. offset_ also covers those carried bytes, so offset, remainder, skip flag and parser
 * must be reset together.
 */
#include "core/agents/AgentTranscriptReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace brimlet {

AgentTranscriptReader::AgentTranscriptReader(std::filesystem::path path, AgentKind agent)
    : path_(std::move(path)), parser_(agent) {}

void AgentTranscriptReader::finishLine(std::string_view line) {
    if (!line.empty()) parser_.consume(line);
}

void AgentTranscriptReader::take(std::string_view bytes) {
    size_t start = 0;
    for (;;) {
        size_t newline = bytes.find('\n', start);
        if (newline == std::string_view::npos) break;
        std::string_view piece = bytes.substr(start, newline - start);
        // This newline ends the oversized line, so its last piece is dropped and normal reading
        // resumes.
        if (skippingLine_) {
            skippingLine_ = false;
        } else if (!remainder_.empty()) {
            // With "ab" held over, the chunk "c\nd" completes "abc" and leaves "d".
            remainder_.append(piece);
            finishLine(remainder_);
        } else {
            finishLine(piece);
        }
        remainder_.clear();
        start = newline + 1;
    }
    std::string_view tail = bytes.substr(start);
    if (skippingLine_ || tail.empty()) return;
    if (remainder_.size() + tail.size() > maxLineBytes) {
        remainder_.clear();
        remainder_.shrink_to_fit();
        skippingLine_ = true;
        return;
    }
    remainder_.append(tail);
}

void AgentTranscriptReader::readNew() {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    // Checked again on the descriptor, since the path may have been replaced after stat.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        ::close(fd);
        return;
    }
    auto size = static_cast<uint64_t>(info.st_size);
    if (size < offset_) {
        offset_ = 0;
        remainder_.clear();
        skippingLine_ = false;
        // Totals accumulate, so rereading into the old parser would count tokens twice.
        parser_ = AgentTranscriptParser(parser_.agent);
    }
    std::vector<char> buffer;
    while (offset_ < size) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(chunkBytes, size - offset_));
        buffer.resize(want);
        ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(offset_));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        offset_ += static_cast<uint64_t>(n);
        take(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
    ::close(fd);
}

}  // namespace brimlet
