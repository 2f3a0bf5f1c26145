/*
 * Feeds hand-built JSON lines through three layers and checks the token counts that come out. The
 * parser tests hand over one line at a time and look at the running usage directly. The reader
 * tests change a file on disk and ask for its new content after each change, and the loader tests
 * reach the same counts through a session id and a path. Bytes are appended without an added
 * newline, so a test decides itself where a line ends. The order of calls inside a test matters,
 * because later totals build on the lines consumed before them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/agents/AgentTranscriptParser.h"
#include "core/agents/AgentTranscriptReader.h"
#include "core/agents/AgentUsageLoader.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;

// An empty id leaves the "id" key out altogether instead of writing an empty string, which is how
// a test makes a message without an id of its own. No newline is added, so callers that write to a
// file must end the line themselves.
std::string claudeLine(const std::string& id, int input, int output, int cacheRead = 0, int cacheWrite = 0,
                       bool sidechain = false) {
    std::string key = id.empty() ? "" : R"("id":")" + id + R"(",)";
    return R"({"type":"assistant","isSidechain":)" + std::string(sidechain ? "true" : "false") + R"(,"message":{)" +
           key + R"("role":"assistant","usage":{"input_tokens":)" + std::to_string(input) + R"(,"output_tokens":)" +
           std::to_string(output) + R"(,"cache_read_input_tokens":)" + std::to_string(cacheRead) +
           R"(,"cache_creation_input_tokens":)" + std::to_string(cacheWrite) + "}}}";
}

// Creates the file if it is missing. The temporary stream closes at the end of the statement, so
// the bytes have left its buffer before the next read of the file.
void append(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::app | std::ios::binary) << bytes;
}

TEST(AgentTranscriptParser, IntegersFromLooseValues) {
    // Fractions are cut toward zero, so -3.7 gives -3. A string is read as a number once its
    // surrounding white space is gone, and what is no number gives 0. Too large differs by form:
    // the number 1e300 stops at the largest int64, while the string "1e400" gives 0.
    const std::pair<const char*, int64_t> cases[] = {
        {"12.9", 12},    {"-3.7", -3},        {R"(" 12.9 ")", 12},
        {R"("abc")", 0}, {"true", 0},         {"null", 0},
        {"[1]", 0},      {R"("1e400")", 0},   {"1e300", std::numeric_limits<int64_t>::max()},
        {R"("+7")", 7},  {R"("\n42\t")", 42},
    };
    for (const auto& [text, expected] : cases) {
        // The result is dereferenced unchecked, so each text in the table must be valid JSON. That
        // is why +7 stands inside a JSON string.
        JSONValue value = *JSONValue::parse(text);
        EXPECT_EQ(AgentTranscriptParser::integer(&value), expected) << text;
    }
    EXPECT_EQ(AgentTranscriptParser::integer(nullptr), 0);
}

TEST(AgentTranscriptParser, ClaudeCountsEachMessageOnceWithItsLatestCounts) {
    AgentTranscriptParser parser(AgentKind::claude);
    // The three lines share one id, so the output count is replaced at each step and ends at 90,
    // not at the sum of 140.
    for (int output : {10, 40, 90}) parser.consume(claudeLine("msg_1", 5, output, 100, 7));
    EXPECT_EQ(parser.usage.outputTokens, 90);
    EXPECT_EQ(parser.usage.inputTokens, 5);
    // The context is everything the model was given: 5 input + 100 cache read + 7 cache write =
    // 112. The output is left out.
    EXPECT_EQ(parser.usage.contextTokens, 112);

    parser.consume(claudeLine("msg_2", 1, 1, 300, 0));
    // The context comes from the newest message alone, 1 + 300 + 0 = 301, while input and output
    // go on adding up over the messages.
    EXPECT_EQ(parser.usage.contextTokens, 301);
    AgentUsage before = parser.usage;
    parser.consume(claudeLine("msg_1", 5, 90, 100, 7));  // the same line again
    EXPECT_EQ(parser.usage, before) << "a repeated line changes nothing, not even the context";

    parser.consume(claudeLine("msg_3", 1000, 1, 0, 0, true));
    // A side chain still costs tokens, so its input is added: 5 + 1 + 1000 = 1006.
    EXPECT_EQ(parser.usage.inputTokens, 1006);
    EXPECT_EQ(parser.usage.contextTokens, 301) << "a side chain does not set the context";

    // Two identical lines without an id are two messages, because each gets a key of its own. The
    // number in that key is no count of consumed lines, as these are the seventh and eighth.
    parser.consume(claudeLine("", 2, 2));
    parser.consume(claudeLine("", 2, 2));
    EXPECT_TRUE(parser.messages.contains("line-1") && parser.messages.contains("line-2"));
    // 90 + 1 + 1 from the three named messages, then 2 + 2 from the two without an id.
    EXPECT_EQ(parser.usage.outputTokens, 96);

    // Without a message id the request id becomes the key, and a count given as a string is read
    // as well.
    parser.consume(R"({"requestId":"req_9","message":{"usage":{"output_tokens":"4"}}})");
    EXPECT_TRUE(parser.messages.contains("req_9"));
    // Counts are taken only from a usage object inside a message object. The third line has valid
    // counts at the top level and must still add nothing, so the total is 96 + 4 = 100 from the
    // line before.
    for (const char* junk : {"not json \"usage\"", R"({"message":"usage"})", R"({"usage":{"output_tokens":5}})",
                             R"({"type":"user","message":{"content":"no counts"}})"})
        parser.consume(junk);
    EXPECT_EQ(parser.usage.outputTokens, 100);
    EXPECT_FALSE(parser.usage.contextWindow || parser.usage.primaryLimitPercent);
}

TEST(AgentTranscriptParser, CodexReadsItsRunningTotals) {
    AgentTranscriptParser parser(AgentKind::codex);
    parser.consume(R"({"timestamp":"t","type":"event_msg","payload":{"type":"token_count","info":{)"
                   R"("total_token_usage":{"input_tokens":5000,"cached_input_tokens":1200,"output_tokens":300},)"
                   R"("last_token_usage":{"total_tokens":0,"input_tokens":300,"output_tokens":50},)"
                   R"("model_context_window":272000.9},"rate_limits":{"primary":{"used_percent":34.5}}}})");
    // The input total includes the cached part, so that part is taken out: 5000 - 1200 = 3800.
    // Without this the cached tokens would be counted twice.
    EXPECT_EQ(parser.usage.inputTokens, 3800);
    EXPECT_EQ(parser.usage.cacheReadTokens, 1200);
    EXPECT_EQ(parser.usage.outputTokens, 300);
    // A total_tokens of 0 counts as missing, and the context is then the sum of the last input and
    // output, 300 + 50.
    EXPECT_EQ(parser.usage.contextTokens, 350);
    EXPECT_EQ(parser.usage.contextWindow, 272000);
    EXPECT_EQ(parser.usage.primaryLimitPercent, 34.5);
    EXPECT_FALSE(parser.usage.secondaryLimitPercent);

    // A record that is the line itself reads alike; totals replace, not add.
    parser.consume(R"({"type":"token_count","info":{"total_token_usage":{"input_tokens":1000,)"
                   R"("cached_input_tokens":1200,"output_tokens":10},"last_token_usage":{"total_tokens":777}},)"
                   R"("rate_limits":{"secondary":{"used_percent":"nan"}}})");
    // 1000 - 1200 would be negative, so the input stops at 0.
    EXPECT_EQ(parser.usage.inputTokens, 0);
    EXPECT_EQ(parser.usage.cacheReadTokens, 1200);
    EXPECT_EQ(parser.usage.outputTokens, 10);
    // Here total_tokens is above 0 and is used as it stands.
    EXPECT_EQ(parser.usage.contextTokens, 777);
    EXPECT_EQ(parser.usage.contextWindow, 272000) << "a missing window keeps the earlier one";
    EXPECT_EQ(parser.usage.primaryLimitPercent, 34.5);
    EXPECT_FALSE(parser.usage.secondaryLimitPercent) << "not-a-number is no percentage";

    AgentUsage before = parser.usage;
    // Each of these holds the text token_count, but none has it as the type of the line or of its
    // payload.
    for (const char* other : {R"({"type":"token_count_other"})", R"({"payload":"token_count"})",
                              R"({"payload":{"type":"message","text":"token_count"}})"})
        parser.consume(other);
    parser.consume(R"({"type":"token_count","info":{"model_context_window":1e30}})");
    // This record has neither totals nor limits, so only the window may change, and 1e30 stops at
    // the largest int64. Putting the old window back lets one comparison show that the rest was
    // kept.
    EXPECT_EQ(parser.usage.contextWindow, std::numeric_limits<int64_t>::max());
    parser.usage.contextWindow = before.contextWindow;
    EXPECT_EQ(parser.usage, before);
}

TEST(AgentTranscriptReader, CompletesSplitLinesAndFollowsAGrowingFile) {
    TempDir dir;
    auto path = dir / "session.jsonl";
    std::string line = claudeLine("a", 1, 10);
    // The file now holds one whole line and the first 30 bytes of the next.
    append(path, R"({"type":"user"})"
                 "\n" +
                     line.substr(0, 30));
    AgentTranscriptReader reader(path, AgentKind::claude);
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 0) << "half a line is not consumed";
    append(path, line.substr(30));
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 0) << "a final line without a newline waits";
    // The newline completes message a, so both lines count at once: 10 + 5 = 15.
    append(path, "\n" + claudeLine("b", 1, 5) + "\n");
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 15);
    // A read that finds nothing new must leave the offset and the totals as they are.
    uint64_t offset = reader.offset();
    reader.readNew();
    EXPECT_EQ(reader.offset(), offset);
    EXPECT_EQ(reader.usage().outputTokens, 15);
}

TEST(AgentTranscriptReader, ShrunkFileIsReadAgainWithFreshTotals) {
    TempDir dir;
    auto path = dir / "session.jsonl";
    append(path, claudeLine("a", 1, 100) + "\n" + claudeLine("b", 1, 100) + "\n");
    AgentTranscriptReader reader(path, AgentKind::claude);
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 200);
    // The new content is shorter than what was already read. Keeping the old messages would give 7
    // + 100 = 107, as b would still be counted, so 7 shows that they were dropped.
    test::writeFile(path, claudeLine("a", 1, 7) + "\n");
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 7);
}

TEST(AgentTranscriptReader, OpensOnlyRegularFilesAndNeverBlocks) {
    TempDir dir;
    auto fifo = dir / "pipe.jsonl";
    // A plain open of a pipe for reading waits until somebody opens it for writing, which would
    // hang the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AgentTranscriptReader pipe(fifo, AgentKind::claude);
    pipe.readNew();  // returns at once: no writer will ever come
    EXPECT_EQ(pipe.offset(), 0u);
    AgentTranscriptReader folder(dir.path(), AgentKind::claude);
    folder.readNew();
    AgentTranscriptReader missing(dir / "none.jsonl", AgentKind::claude);
    missing.readNew();
    EXPECT_EQ(folder.offset() + missing.offset(), 0u);
}

TEST(AgentTranscriptReader, OverlongLineIsSkippedNotHeld) {
    TempDir dir;
    auto path = dir / "session.jsonl";
    {
        // The inner scope closes the stream, so the whole file is written before the reader opens
        // it.
        std::ofstream out(path, std::ios::binary);
        std::string block(1024 * 1024, 'x');
        out << "\"usage\"";
        // Runs once more than the limit holds whole blocks, so the line is too long whatever the
        // limit is. A limit of 8 MiB would give 9 blocks.
        for (size_t i = 0; i <= AgentTranscriptReader::maxLineBytes / block.size(); ++i) out << block;
        out << "\n" << claudeLine("after", 1, 3) << "\n";
    }
    AgentTranscriptReader reader(path, AgentKind::claude);
    reader.readNew();
    EXPECT_EQ(reader.usage().outputTokens, 3) << "the line after the overlong one still counts";
}

TEST(AgentUsageLoader, KeepsOneReaderPerSessionAndPath) {
    TempDir dir;
    auto first = dir / "one.jsonl";
    auto second = dir / "two.jsonl";
    append(first, claudeLine("a", 1, 10) + "\n");
    append(second, claudeLine("z", 1, 1) + "\n");
    AgentUsageLoader loader;
    EXPECT_EQ(loader.read("s", first, AgentKind::claude)->outputTokens, 10);
    append(first, claudeLine("b", 1, 10) + "\n");
    // The second read adds the new line to the first, 10 + 10.
    EXPECT_EQ(loader.read("s", first, AgentKind::claude)->outputTokens, 20);
    EXPECT_EQ(loader.read("s", second, AgentKind::claude)->outputTokens, 1) << "a new path starts from its beginning";

    auto empty = dir / "quiet.jsonl";
    append(empty, R"({"type":"user"})"
                  "\n");
    // A transcript without any counts gives no usage at all, not a usage of zeros.
    EXPECT_FALSE(loader.read("q", empty, AgentKind::claude));
    auto limits = dir / "limits.jsonl";
    append(limits, R"({"type":"token_count","rate_limits":{"primary":{"used_percent":12}}})"
                   "\n");
    auto usage = loader.read("c", limits, AgentKind::codex);
    // A limit alone is enough for a result, even with no tokens counted.
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->totalTokens(), 0);
    EXPECT_EQ(usage->primaryLimitPercent, 12.0);
}

}  // namespace
}  // namespace brimlet
