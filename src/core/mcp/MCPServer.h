#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/mcp/MCPToolInfo.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/Date.h"
#include "core/storage/JSONOutput.h"
#include "core/storage/JSONValue.h"
#include "core/text/Calendar.h"

namespace brimlet {

struct TaskItem;

// The Model Context Protocol server on standard input and output: JSON-RPC
// 2.0, one JSON text per line each way, until input ends. Keeps no state
// between lines. The tools work on the data folder through the store; the
// focus tools post a command to the running application and wait for its
// acknowledgement in focus-status.json.
class MCPServer final {
public:
    // The text and error flag of one tool call.
    struct ToolOutcome {
        std::string text;
        bool isError = false;
        // The text is already escaped as the contents of a JSON string.
        bool escaped = false;
        // The reply's start and the text before this one's were written already.
        bool streamed = false;

        static ToolOutcome success(std::string text) { return {std::move(text), false}; }
        static ToolOutcome failure(std::string text) { return {std::move(text), true}; }
        friend bool operator==(const ToolOutcome&, const ToolOutcome&) = default;
    };

    using SendCommand = std::function<void(const BrimletCommand&)>;
    // True once the application has acknowledged the command with that id.
    using AwaitAcknowledgement = std::function<bool(const std::string& commandID)>;
    using Clock = std::function<Date()>;
    // The next line without its line end; nothing at the end of input.
    using ReadLine = std::function<std::optional<std::string>()>;
    using Write = std::function<void(std::string_view)>;

    static constexpr std::string_view serverName = "brimletbrimlet";
    static constexpr std::string_view serverTitle = "BrimletBrimlet";
    static constexpr std::string_view serverVersion = BrimletBrimletVersion::current;
    // The first is the one the server prefers.
    static constexpr std::string_view supportedProtocolVersions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};
    static constexpr std::string_view instructions =
        "Manage the BrimletBrimlet brimlet app on this computer: today's tasks and reminders, the notepad, the focus "
        "timer and focus insights. Task ids may be shortened to their first 8 characters.";

    // JSON-RPC error codes.
    static constexpr int parseError = -32700;
    static constexpr int invalidRequest = -32600;
    static constexpr int methodNotFound = -32601;
    static constexpr int invalidParams = -32602;

    // The acknowledgement wait: how long, and how often the status file is read.
    static constexpr std::chrono::milliseconds acknowledgementTimeout{1500};
    static constexpr std::chrono::milliseconds acknowledgementInterval{50};

    // The eleven tool definitions, built once on first use.
    static const JSONValue::Array& tools();
    static std::set<std::string> toolNames();
    static std::vector<MCPToolInfo> toolDescriptions();
    // One definition: "required" appears only when the list is not empty.
    static JSONValue tool(std::string_view name, std::string_view description, JSONValue::Object properties,
                          std::vector<std::string> required = {});

    // Without an acknowledgement function the server polls focus-status.json.
    // Without a calendar it uses the user's current one, made on first use:
    // a session that needs no dates never loads zone and locale data.
    MCPServer(BrimletDataStore store, SendCommand sendCommand, AwaitAcknowledgement awaitAcknowledgement = {},
              Clock now = Date::now, std::optional<Calendar> calendar = std::nullopt);

    // Handles each line and writes each reply until readLine gives nothing.
    // `writePart`, when given, writes part of a line (no line break): a long
    // listing's reply then goes out as it is made, ended by `write`.
    void run(const ReadLine& readLine = readStandardInputLine, const Write& write = writeStandardOutputLine,
             const Write& writePart = writeStandardOutput);
    // One input line to its reply text, if any.
    std::optional<std::string> handleLine(std::string_view line);
    // One message to its reply, if any.
    std::optional<JSONValue> handleMessage(const JSONValue& message);
    ToolOutcome callTool(std::string_view name, const JSONValue& arguments);

    static JSONValue result(const JSONValue& id, JSONValue result);
    static JSONValue error(const JSONValue& id, int code, std::string_view message);

    // Day texts already made, by day: the tasks of a long list share few days.
    struct DayTexts {
        struct Entry {
            Date day;
            std::string text;
        };
        std::array<std::optional<Entry>, 1024> entries;
        const std::string& text(Date day, const Calendar& calendar);
    };
    // The task object shown to clients.
    static void describe(JSONOutput& out, const TaskItem& task, Date now, const Calendar& calendar,
                         DayTexts* days = nullptr);
    // "2026-05-01".
    static std::string dayString(Date date, const Calendar& calendar);
    // Minutes as "25" or "2.5".
    static std::string format(double minutes);

    // Reads focus-status.json in the folder until it names the command or the
    // timeout passes on the monotonic clock. The first read is immediate, and
    // the last comes after the timeout.
    static bool pollAcknowledgement(const std::filesystem::path& directory, std::string_view commandID,
                                    std::chrono::milliseconds timeout = acknowledgementTimeout,
                                    std::chrono::milliseconds interval = acknowledgementInterval);

    // The longest input line read. Far beyond any real request, it bounds what
    // one request may allocate: the tools copy and convert their texts a few
    // times over, about fifteen times the line at worst.
    static constexpr size_t maxLineBytes = 16 * 1024 * 1024;
    // What the reader gives for a longer line: no JSON, so it is answered
    // with the parse error like any other line that is not JSON.
    static constexpr std::string_view overlongLine{"\0", 1};

    // The default reader and writer: standard input by lines, and one write of
    // the text plus a line feed to standard output.
    static std::optional<std::string> readStandardInputLine();
    static void writeStandardOutputLine(std::string_view text);
    static void writeStandardOutput(std::string_view text);

private:
    std::optional<JSONValue> dispatch(const std::string& method, const JSONValue& id, const JSONValue& params);
    JSONValue initializeResult(const JSONValue& params) const;
    std::optional<JSONValue> callToolRequest(const JSONValue& id, const JSONValue& params);
    // The text of a well-formed tools/call's reply, built without a tree;
    // nothing for any other message.
    std::optional<std::string> toolCallReply(const JSONValue& message);

    // Task tools.
    ToolOutcome listTasks(const JSONValue& arguments);
    ToolOutcome addTask(const JSONValue& arguments);
    ToolOutcome updateTask(const JSONValue& arguments);
    ToolOutcome deleteTask(const JSONValue& arguments);
    ToolOutcome setReminder(const JSONValue& arguments);
    std::string summary(const TaskItem& task) const;
    std::optional<Date> parseDay(std::string_view text, Date now) const;
    std::optional<Date> parseDeadline(std::string_view text, Date now) const;
    std::optional<Date> dateOnly(std::string_view text) const;
    // The read-change-write of tasks.json: `edit` runs on the list read under
    // the file's lock; a success is saved and announced, a failure changes nothing.
    ToolOutcome changeTasks(const std::function<ToolOutcome(std::vector<TaskItem>&)>& edit);
    // The same for a change that only adds tasks: `edit` gets an empty list
    // to append to, and the tasks already there are not decoded.
    ToolOutcome appendTasks(const std::function<ToolOutcome(std::vector<TaskItem>&)>& edit);

    // Notes, focus and insights tools.
    ToolOutcome readNotes();
    ToolOutcome writeNotes(const JSONValue& arguments);
    std::string focusStatusText() const;
    ToolOutcome startFocus(const JSONValue& arguments);
    ToolOutcome controlFocus(const JSONValue& arguments);
    ToolOutcome getInsights(const JSONValue& arguments);
    ToolOutcome deliver(const BrimletCommand& command, std::string successText);
    const Calendar& calendar() const;

    BrimletDataStore store_;
    SendCommand sendCommand_;
    AwaitAcknowledgement awaitAcknowledgement_;
    Clock now_;
    mutable std::optional<Calendar> calendar_;
    // Set while a reply is written without a tree: a long listing then comes
    // escaped, ready for the reply's text.
    bool escapedListing_ = false;
    // While a reply is written without a tree under run(): where a long
    // listing may go ahead in parts, after the reply's start.
    const Write* writePart_ = nullptr;
    std::string replyHead_;
};

}  // namespace brimlet
