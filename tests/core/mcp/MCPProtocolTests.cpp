/*
 * Feeds lines of JSON-RPC to the server and checks what comes back, as parsed values where the
 * content matters and as exact text where the form does. The first tests cover the handshake,
 * echoed ids, messages that get no reply, batches and error codes. Broken, deeply nested and
 * overlong input follows, each time with a later request that must still be answered. The rest
 * pins the written form of replies, where a lone reply and a batch of one must agree, and the
 * table of tools offered to a client.
 */
#include <gtest/gtest.h>

#include "MCPTestSupport.h"
#include "core/mcp/MCPServer.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDataStore.h"
#include "core/tasks/TaskItem.h"

namespace brimlet::test {
namespace {

// Builds the complete reply, so comparing with it also catches extra or missing fields. A default
// JSONValue as the id stands for null, used when the request's id cannot be told.
JSONValue errorReply(JSONValue id, int code, std::string_view message) {
    return JSONValue::object({{"jsonrpc", "2.0"},
                              {"id", std::move(id)},
                              {"error", JSONValue::object({{"code", code}, {"message", message}})}});
}

// Follows the keys downwards and gives null as soon as one is missing, so a test can also assert
// that something is absent. The result points into `value` and is good no longer than that value
// lives.
const JSONValue* member(const JSONValue& value, std::initializer_list<std::string_view> path) {
    const JSONValue* at = &value;
    for (auto key : path) {
        at = (*at)[key];
        if (!at) return nullptr;
    }
    return at;
}

class MCPProtocol : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(MCPProtocol, InitializeEchoesASupportedVersionAndOtherwiseOffersTheNewest) {
    struct Case {
        std::optional<JSONValue> params;
        const char* version;
    };
    // The three supported versions come back as sent. An unknown version, a number in place of
    // text, absent params and params given as an array all get the newest one, and none of them is
    // an error.
    Case cases[] = {
        {JSONValue::object({{"protocolVersion", "2025-06-18"}}), "2025-06-18"},
        {JSONValue::object({{"protocolVersion", "2025-03-26"}}), "2025-03-26"},
        {JSONValue::object({{"protocolVersion", "2024-11-05"}, {"clientInfo", JSONValue::object({{"name", "x"}})}}),
         "2024-11-05"},
        {JSONValue::object({{"protocolVersion", "2023-01-01"}}), "2025-06-18"},
        {JSONValue::object({{"protocolVersion", 20250326}}), "2025-06-18"},
        {std::nullopt, "2025-06-18"},
        {JSONValue::array({"2025-03-26"}), "2025-06-18"},
    };
    std::vector<std::string> lines;
    for (size_t i = 0; i < std::size(cases); ++i) lines.push_back(line(request(int(i), "initialize", cases[i].params)));
    auto run = runMCP(dir.path(), lines);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.replies.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Compares the whole reply, so a new capability or a changed version or instruction text
        // has to be entered here too.
        EXPECT_EQ(
            run.replies[i],
            JSONValue::object(
                {{"jsonrpc", "2.0"},
                 {"id", int(i)},
                 {"result",
                  JSONValue::object(
                      {{"protocolVersion", cases[i].version},
                       {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
                       {"serverInfo",
                        JSONValue::object(
                            {{"name", "brimletbrimlet"}, {"title", "BrimletBrimlet"}, {"version", "1.1.1"}})},
                       {"instructions",
                        "Manage the BrimletBrimlet brimlet app on this computer: today's tasks and reminders, the "
                        "notepad, the focus timer and focus insights. Task ids may be shortened to their first "
                        "8 characters."}})}}))
            << i;
    }
}

TEST_F(MCPProtocol, SimpleMethodsAndEchoedIds) {
    // An id comes back with the type it had: text, zero, an object or a negative fraction. Zero
    // matters because it must not be taken for a missing id. Unneeded params, as in the last ping,
    // are ignored.
    auto run = runMCP(dir.path(), {
                                      line(request("abc", "ping")),
                                      line(request(0, "resources/list")),
                                      line(request(JSONValue::object({{"n", 1}}), "prompts/list")),
                                      line(request(-2.5, "ping", JSONValue::object({{"x", 1}}))),
                                  });
    ASSERT_EQ(run.replies.size(), 4u);
    EXPECT_EQ(run.lines[0], R"({"id":"abc","jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(run.lines[1], R"({"id":0,"jsonrpc":"2.0","result":{"resources":[]}})");
    EXPECT_EQ(run.lines[2], R"({"id":{"n":1},"jsonrpc":"2.0","result":{"prompts":[]}})");
    EXPECT_EQ(run.lines[3], R"({"id":-2.5,"jsonrpc":"2.0","result":{}})");
}

TEST_F(MCPProtocol, NotificationsAndBlankLinesGetNoReply) {
    // No reply is due for blank lines, for requests whose id is absent or null, for an empty
    // batch, for a batch made up of such requests, or for objects carrying a result or an error,
    // which are answers themselves. An unknown method without an id stays silent as well.
    auto run =
        runMCP(dir.path(), {
                               "",
                               "   \t ",
                               "\u00A0\u3000\u2028 \u0085",
                               R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                               R"({"method":"ping","id":null})",
                               R"({"method":"no/such/method"})",
                               R"({"method":"tools/call","params":{"name":"write_notes","arguments":{"text":"x"}}})",
                               "[]",
                               R"([{"method":"ping"},{"method":"ping","id":null}])",
                               R"({"id":7,"result":{}})",
                               R"({"id":8,"error":{"code":1,"message":"no"}})",
                           });
    EXPECT_EQ(run.status, 0);
    // The streamed part is evaluated only when the check fails, and then there is a first line to
    // show.
    EXPECT_TRUE(run.lines.empty()) << run.lines.front();
    // A notification is not executed at all.
    EXPECT_FALSE(std::filesystem::exists(dir / "notes.md"));
}

TEST_F(MCPProtocol, BatchesAnswerInOrderOnOneLine) {
    // Of the four entries the ping without an id drops out, and the bare 5 is answered as invalid
    // with a null id, which leaves three replies in the order of their requests. A batch with a
    // single entry still gets an array back.
    auto run =
        runMCP(dir.path(), {
                               line(JSONValue::array({request(1, "ping"), JSONValue::object({{"method", "ping"}}),
                                                      JSONValue(5), request(2, "nope")})),
                               "[1]",
                           });
    ASSERT_EQ(run.replies.size(), 2u);
    EXPECT_EQ(run.replies[0], JSONValue::array({
                                  JSONValue::object({{"jsonrpc", "2.0"}, {"id", 1}, {"result", JSONValue::object({})}}),
                                  errorReply(JSONValue(), -32600, "Invalid Request"),
                                  errorReply(2, -32601, "Method not found: nope"),
                              }));
    EXPECT_EQ(run.replies[1], JSONValue::array({errorReply(JSONValue(), -32600, "Invalid Request")}));
}

TEST_F(MCPProtocol, EveryErrorCode) {
    struct Case {
        std::string input;
        JSONValue reply;
    };
    // The cases follow the order of the checks. Text that does not parse gives -32700 and a null
    // id, even where an id could be seen in it. JSON that is no object, or has no usable method,
    // gives -32600, with the id if there is one. A number as method or tool name is read as text,
    // so 12 is an unknown method and 42 an unknown tool. Note that "{}" is answered, while an
    // object with a method and no id is not.
    Case cases[] = {
        {"not json", errorReply(JSONValue(), -32700, "Parse error")},
        {R"({"id":1,"method":"ping")", errorReply(JSONValue(), -32700, "Parse error")},
        {"42", errorReply(JSONValue(), -32600, "Invalid Request")},
        {R"("ping")", errorReply(JSONValue(), -32600, "Invalid Request")},
        {"true", errorReply(JSONValue(), -32600, "Invalid Request")},
        {"null", errorReply(JSONValue(), -32600, "Invalid Request")},
        {"{}", errorReply(JSONValue(), -32600, "Invalid Request")},
        {R"({"id":7})", errorReply(7, -32600, "Invalid Request")},
        {R"({"id":"x","method":null})", errorReply("x", -32600, "Invalid Request")},
        {R"({"id":3,"method":["ping"]})", errorReply(3, -32600, "Invalid Request")},
        {R"({"id":4,"method":{"a":1}})", errorReply(4, -32600, "Invalid Request")},
        {R"({"id":5,"method":"Tools/List"})", errorReply(5, -32601, "Method not found: Tools/List")},
        {R"({"id":6,"method":12})", errorReply(6, -32601, "Method not found: 12")},
        {R"({"id":9,"method":"tools/call"})", errorReply(9, -32602, "Missing tool name")},
        {R"({"id":10,"method":"tools/call","params":{"arguments":{}}})", errorReply(10, -32602, "Missing tool name")},
        {R"({"id":11,"method":"tools/call","params":[1]})", errorReply(11, -32602, "Missing tool name")},
        {R"({"id":12,"method":"tools/call","params":{"name":null}})", errorReply(12, -32602, "Missing tool name")},
        {R"({"id":13,"method":"tools/call","params":{"name":42}})", errorReply(13, -32602, "Unknown tool: 42")},
        {R"({"id":14,"method":"tools/call","params":{"name":"rm_rf"}})", errorReply(14, -32602, "Unknown tool: rm_rf")},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) lines.push_back(c.input);
    auto run = runMCP(dir.path(), lines);
    ASSERT_EQ(run.replies.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(run.replies[i], cases[i].reply) << cases[i].input;
    // The exact text shows that the null id is written out and not left away.
    EXPECT_EQ(run.lines[0], R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})");
}

TEST_F(MCPProtocol, MalformedInputNeverStopsTheServer) {
    // Nesting this deep would exhaust the stack of a parser that recursed without a limit. Both
    // inputs are also left unclosed, so a parse error is the right answer in any case.
    std::string deep(200000, '[');
    std::string deepObject;
    for (int i = 0; i < 50000; ++i) deepObject += R"({"a":)";
    // 1e19 is above the largest signed 64-bit integer, about 9.2e18, and 1e300 is far above it, so
    // these numbers must be turned into text or a day count without an overflowing conversion. The
    // bytes FF and FE cannot occur in UTF-8. The closing ping shows that the server is still
    // answering after all of them.
    auto run = runMCP(
        dir.path(), {
                        deep,
                        deepObject,
                        std::string("\xFF\xFE{\"id\":1}"),
                        R"({"id":1,"method":1e19})",
                        R"({"id":2,"method":"tools/call","params":{"name":1e300}})",
                        R"({"id":3,"method":"tools/call","params":{"name":"get_insights","arguments":{"days":1e300}}})",
                        R"({"id":4,"method":"ping"})",
                    });
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.replies.size(), 7u);
    EXPECT_EQ(run.replies[0], errorReply(JSONValue(), -32700, "Parse error"));
    EXPECT_EQ(run.replies[1], errorReply(JSONValue(), -32700, "Parse error"));
    EXPECT_EQ(run.replies[2], errorReply(JSONValue(), -32700, "Parse error"));
    EXPECT_EQ(*member(run.replies[3], {"error", "code"}), JSONValue(-32601));
    EXPECT_EQ(*member(run.replies[4], {"error", "code"}), JSONValue(-32602));
    // A day count this large is accepted and answered like any other, not refused.
    EXPECT_FALSE(toolIsError(run.replies[5]));
    EXPECT_EQ(run.lines[6], R"({"id":4,"jsonrpc":"2.0","result":{}})");
}

TEST_F(MCPProtocol, ALineOverTheBoundGetsTheParseErrorAndTheNextIsAnswered) {
    // The padding alone is as long as the bound, so the rest of the line puts it over. It is
    // otherwise a valid ping, which means the parse error can come from the length alone.
    std::string tooLong = R"({"id":1,"method":"ping","pad":")" + std::string(MCPServer::maxLineBytes, ' ') + "\"}";
    auto run = runMCP(dir.path(), {tooLong, R"({"id":2,"method":"ping"})", tooLong});
    // Exactly three replies: an overlong line gets one error and its remainder is not read as
    // further lines. The bound holds for the last line of the input too.
    ASSERT_EQ(run.replies.size(), 3u) << run.err;
    EXPECT_EQ(run.replies[0], errorReply(JSONValue(), -32700, "Parse error"));
    EXPECT_EQ(run.lines[1], R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(run.replies[2], errorReply(JSONValue(), -32700, "Parse error"));
}

TEST_F(MCPProtocol, LinesMayEndInCarriageReturnsAndTheLastNeedsNoLineFeed) {
    // Starts the program directly so that the input's bytes are exactly these: a carriage return,
    // an empty line and a last request without a line feed. The other option in front of --mcp
    // does not keep the server from running.
    auto result = runProcess(BRIMLET_EXECUTABLE, {"--toggle", "--mcp"},
                             "{\"id\":1,\"method\":\"ping\"}\r\n\n{\"id\":2,\"method\":\"ping\"}",
                             {{"BRIMLETBRIMLET_DATA_DIR", dir.path().string()}});
    EXPECT_EQ(result.status, 0);
    // Replies end in a bare line feed whatever the request ended in, and the last one has it too.
    EXPECT_EQ(result.out,
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(MCPProtocol, UnicodeSpacesAroundALineAreTrimmed) {
    // The spaces are multi-byte characters outside the whitespace JSON allows, so the line would
    // not parse if they were left on. The second line checks the same around a batch.
    auto run = runMCP(dir.path(), {"\u00A0\u2003{\"id\":1,\"method\":\"ping\"}\u2029\u3000",
                                   "\u00A0[{\"id\":2,\"method\":\"ping\"}] \u0085"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines, (std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})",
                                                   R"([{"id":2,"jsonrpc":"2.0","result":{}}])"}));
}

TEST_F(MCPProtocol, OutputKeepsSlashesAndSortsKeys) {
    auto run = runMCP(dir.path(), {
                                      line(toolCall(1, "write_notes", JSONValue::object({{"text", "see a/b/c"}}))),
                                      line(toolCall(2, "read_notes")),
                                  });
    ASSERT_EQ(run.replies.size(), 2u);
    // Keys come in alphabetical order at each level, and "/" is written plainly, not as "\/",
    // which JSON would also allow.
    EXPECT_EQ(run.lines[1],
              R"({"id":2,"jsonrpc":"2.0","result":{"content":[{"text":"see a/b/c","type":"text"}],"isError":false}})");
    // A lone call's reply is written without a tree: the text a batch's tree gives.
    auto tricky =
        runMCP(dir.path(),
               {
                   line(toolCall(3, "write_notes", JSONValue::object({{"text", "a \"q\"\n\tb \x01 \u00e9 / \\"}}))),
                   line(toolCall("r/1", "read_notes")),
                   line(JSONValue::array({toolCall("r/1", "read_notes")})),
               });
    ASSERT_EQ(tricky.lines.size(), 3u);
    // Wrapping the lone reply in brackets must give the batch's line byte for byte. The quotes,
    // line break, tab, control character and backslash in the text are where two ways of escaping
    // could part.
    EXPECT_EQ("[" + tricky.lines[1] + "]", tricky.lines[2]);
    EXPECT_EQ(toolText(tricky.replies[1]), "see a/b/c\na \"q\"\n\tb \x01 \u00e9 / \\");  // appended
    // A listing, written escaped for the lone reply, reads as the batch's.
    auto listing = runMCP(dir.path(), {
                                          line(toolCall(4, "add_task", JSONValue::object({{"title", "a \"q\" \\ / \u00e9"}}))),
                                          line(toolCall(5, "add_task", JSONValue::object({{"title", "b"}}))),
                                          line(toolCall(6, "list_tasks")),
                                          line(JSONValue::array({toolCall(6, "list_tasks")})),
                                      });
    ASSERT_EQ(listing.lines.size(), 4u);
    EXPECT_EQ("[" + listing.lines[2] + "]", listing.lines[3]);
    // The listing is JSON inside a JSON string. Reading the reply removes the outer escaping, so
    // the quotes and the backslash of the title still show the inner one.
    EXPECT_NE(toolText(listing.replies[2]).find("\"title\" : \"a \\\"q\\\" \\\\ / \u00e9\""), std::string::npos)
        << toolText(listing.replies[2]);
}

TEST_F(MCPProtocol, ALongListingGoesOutInPartsAsOneReply) {
    // About 500 KB of listing: the lone reply is written in parts as it is made.
    std::vector<TaskItem> tasks;
    // A fixed start, one second apart per task, keeps the data the same from run to run, apart
    // from the ids.
    Date at = Date::fromSecondsSince1970(1765000000);
    for (int i = 0; i < 3000; ++i) {
        // Every third task is completed, 1000 of the 3000, which leaves the 2000 that the plain
        // listing must show. The quotes, backslash and accented letter make each title need care
        // when escaped.
        TaskItem task(makeUUIDString(), "task \"" + std::to_string(i) + "\" \\ \u00e9", i % 3 == 0, at.adding(i));
        // One task in four gets a day, 1 to 29 days after the start, so the listing mixes tasks
        // with and without one.
        if (i % 4 == 1) task.day = at.adding(86400.0 * (i % 30));
        tasks.push_back(std::move(task));
    }
    // Written straight through the store, which spares 3000 calls and gives the server one
    // finished file to read.
    ASSERT_TRUE(BrimletDataStore(JSONFileStore(dir.path())).saveTasks(tasks));
    auto run = runMCP(dir.path(), {
                                      line(toolCall(1, "list_tasks")),
                                      line(JSONValue::array({toolCall(1, "list_tasks")})),
                                      line(toolCall(2, "list_tasks", JSONValue::object({{"include_completed", true}}))),
                                  });
    ASSERT_EQ(run.lines.size(), 3u);
    // Guards the test itself: a much shorter listing might no longer go out in parts.
    EXPECT_GT(run.lines[0].size(), 400'000u);
    // The batch's reply is the reference, so a part lost, repeated or cut inside an escape would
    // show as a difference.
    EXPECT_EQ("[" + run.lines[0] + "]", run.lines[1]);
    // The listing must also parse as one array, and its length shows that no task was dropped
    // where the parts meet.
    auto listed = JSONValue::parse(toolText(run.replies[0]));
    ASSERT_TRUE(listed && listed->asArray());
    EXPECT_EQ(listed->asArray()->size(), 2000u);
    auto all = JSONValue::parse(toolText(run.replies[2]));
    ASSERT_TRUE(all && all->asArray());
    EXPECT_EQ(all->asArray()->size(), 3000u);
}

TEST_F(MCPProtocol, ToolTableListsElevenToolsInOrder) {
    auto run = runMCP(dir.path(), {line(request(1, "tools/list"))});
    ASSERT_EQ(run.replies.size(), 1u);
    const JSONValue* tools = member(run.replies[0], {"result", "tools"});
    ASSERT_TRUE(tools && tools->asArray());
    std::vector<std::string> names;
    for (const auto& tool : *tools->asArray()) names.push_back(*tool["name"]->asString());
    // The order is part of the check, and the numbers used below are positions in this list.
    EXPECT_EQ(names, (std::vector<std::string>{"list_tasks", "add_task", "update_task", "delete_task", "set_reminder",
                                               "read_notes", "write_notes", "focus_status", "start_focus",
                                               "control_focus", "get_insights"}));
    // Returns a copy of the entry, so a pointer that `member` takes from it is valid only to the
    // end of the same expression. The checks below use it at once and do not store it.
    auto tool = [&](size_t i) { return (*tools->asArray())[i]; };

    // read_notes and focus_status take no arguments, yet their schemas still name an empty set of
    // properties.
    EXPECT_EQ(*tool(5)["inputSchema"], JSONValue::object({{"type", "object"}, {"properties", JSONValue::object({})}}));
    EXPECT_EQ(*tool(7)["inputSchema"], JSONValue::object({{"type", "object"}, {"properties", JSONValue::object({})}}));
    // list_tasks, start_focus and get_insights can be called with no arguments. Their schemas
    // leave "required" out altogether instead of giving an empty list.
    for (size_t i : {0u, 8u, 10u}) EXPECT_EQ((*tool(i)["inputSchema"])["required"], nullptr) << names[i];
    EXPECT_EQ(*member(tool(1), {"inputSchema", "required"}), JSONValue::array({"title"}));
    // Has to agree with the actions control_focus accepts, since a client reads the permitted
    // values from here.
    EXPECT_EQ(*member(tool(9), {"inputSchema", "properties", "action"}),
              JSONValue::object(
                  {{"type", "string"}, {"enum", JSONValue::array({"pause", "resume", "stop", "add_five_minutes"})}}));
    EXPECT_EQ(*member(tool(1), {"inputSchema", "properties", "repeat", "enum"}),
              JSONValue::array({"daily", "weekdays", "weekly", "monthly", "yearly"}));
    // update_task, unlike add_task, offers no fixed list of values for "repeat".
    EXPECT_EQ(member(tool(2), {"inputSchema", "properties", "repeat", "enum"}), nullptr);
    EXPECT_EQ(*member(tool(10), {"inputSchema", "properties", "days"}),
              JSONValue::object(
                  {{"type", "integer"}, {"description", "How many days of daily stats to include (default 7)."}}));
    EXPECT_EQ(*member(tool(1), {"inputSchema", "properties", "parse_dates", "description"}),
              JSONValue("Read dates from the title as the app does for typed tasks, e.g. \"pay rent every month by "
                        "friday\" (default false)."));
    EXPECT_EQ(*tool(3)["description"], JSONValue("Delete a task."));
}

}  // namespace
}  // namespace brimlet::test
