#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace brimlet {

// Splits a byte stream into lines in time linear in its length and with a
// bounded buffer. A line longer than the bound is not kept: its bytes are
// dropped up to its line feed and it comes back marked too long, so one huge
// line costs no memory and the line after it is read as usual.
class LineReader {
public:
    // Like read(2): bytes read, 0 at the end, -1 with errno on failure.
    using Read = std::function<ssize_t(char* buffer, size_t size)>;

    struct Line {
        std::string text;  // without its line feed; empty when too long
        bool tooLong = false;
    };

    LineReader(Read read, size_t maxLineBytes);
    // Over a file descriptor, e.g. standard input.
    static LineReader reading(int fd, size_t maxLineBytes);

    // The next line; a last line without a line feed counts. Nothing at the end.
    std::optional<Line> next();

private:
    Read read_;
    size_t maxLineBytes_;
    std::string buffer_;
    size_t begin_ = 0;    // where the unread part of `buffer_` starts
    size_t scanned_ = 0;  // bytes from `begin_` known to hold no line feed
    bool skipping_ = false;
    bool ended_ = false;
};

}  // namespace brimlet
