#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/mcp/LineReader.h"

namespace brimlet {
namespace {

// Reads `input` in pieces of at most `piece` bytes, with an interrupted read first.
LineReader readerOver(const std::string& input, size_t piece, size_t maxLine) {
    auto offset = std::make_shared<size_t>(0);
    auto interrupted = std::make_shared<bool>(false);
    return LineReader(
        [=](char* buffer, size_t size) -> ssize_t {
            if (!*interrupted) {
                *interrupted = true;
                errno = EINTR;
                return -1;
            }
            size_t n = std::min({size, piece, input.size() - *offset});
            std::memcpy(buffer, input.data() + *offset, n);
            *offset += n;
            return static_cast<ssize_t>(n);
        },
        maxLine);
}

std::vector<std::string> allLines(LineReader reader) {
    std::vector<std::string> out;
    while (auto line = reader.next()) out.push_back(line->tooLong ? "<too long>" : line->text);
    return out;
}

TEST(LineReader, SplitsLinesAndDropsOnlyThoseOverTheBound) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"a\nbb\n", {"a", "bb"}},
        {"a\nlast", {"a", "last"}},
        {"12345\n123456\nok\n", {"12345", "<too long>", "ok"}},
        {"1234567890123\nok", {"<too long>", "ok"}},
        {"ok\n1234567890", {"ok", "<too long>"}},
        {"\n\n\nx", {"", "", "", "x"}},
    };
    for (const auto& c : cases)
        for (size_t piece : {1, 3, 65536}) EXPECT_EQ(allLines(readerOver(c.input, piece, 5)), c.lines) << c.input;
}

// Lines that span many reads, and a line a thousand times the bound, each
// read back whole and in order. How long far larger inputs take is measured
// by bench/input_bounds.cpp, on the real server.
TEST(LineReader, ManyBlankLinesAndOneHugeLineAcrossManyReads) {
    std::string blanks(200'000, '\n');
    LineReader reader = readerOver(blanks + "end", 4096, 1024);
    size_t count = 0;
    std::optional<LineReader::Line> line;
    while ((line = reader.next()) && line->text.empty()) ++count;
    EXPECT_EQ(count, blanks.size());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "end");

    std::string huge(1'000'000, 'x');
    EXPECT_EQ(allLines(readerOver(huge + "\nafter\n", 4096, 1024)), (std::vector<std::string>{"<too long>", "after"}));
}

}  // namespace
}  // namespace brimlet
