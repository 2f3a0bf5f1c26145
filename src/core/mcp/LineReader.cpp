/*
 * Serves lines from a buffer and reads another chunk when no line feed is left in it. begin_,
 * scanned_ and skipping_ carry the position between calls, so a line may span many reads.
 */
#include "core/mcp/LineReader.h"

#include <unistd.h>

#include <cerrno>

namespace brimlet {

LineReader::LineReader(Read read, size_t maxLineBytes) : read_(std::move(read)), maxLineBytes_(maxLineBytes) {}

LineReader LineReader::reading(int fd, size_t maxLineBytes) {
    return LineReader([fd](char* buffer, size_t size) { return ::read(fd, buffer, size); }, maxLineBytes);
}

std::optional<LineReader::Line> LineReader::next() {
    for (;;) {
        size_t newline = buffer_.find('\n', begin_ + scanned_);
        if (newline != std::string::npos) {
            Line line;
            // A line of exactly maxLineBytes_ is kept. skipping_ means earlier bytes were already
            // dropped, so the remaining length says nothing.
            line.tooLong = skipping_ || newline - begin_ > maxLineBytes_;
            if (!line.tooLong) line.text.assign(buffer_, begin_, newline - begin_);
            skipping_ = false;
            begin_ = newline + 1;
            scanned_ = 0;
            return line;
        }
        scanned_ = buffer_.size() - begin_;
        if (scanned_ > maxLineBytes_) skipping_ = true;
        if (skipping_) {
            buffer_.clear();  // the too-long line's bytes so far
            begin_ = scanned_ = 0;
        } else if (begin_ > 0) {
            // Once per read, never per line, so a million short lines cost no more than one long one.
            buffer_.erase(0, begin_);
            begin_ = 0;
        }
        // Tested after the search, so buffered lines come out before the end is reported.
        if (ended_) {
            if (skipping_) {
                skipping_ = false;
                return Line{.text = {}, .tooLong = true};
            }
            if (buffer_.empty()) return std::nullopt;
            Line line{.text = std::move(buffer_), .tooLong = false};
            // A moved-from string has unspecified content; clearing it makes the next call return
            // nothing.
            buffer_.clear();
            scanned_ = 0;
            return line;
        }
        char chunk[65536];
        ssize_t n = read_(chunk, sizeof chunk);
        // An interrupted read is retried; other failures end the stream like a normal end.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ended_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace brimlet
