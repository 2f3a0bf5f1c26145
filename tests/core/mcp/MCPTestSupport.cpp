/*
 * Drives the program from outside for the MCP tests. One half runs the executable as a child
 * process with newline-separated JSON on its input, then turns its output back into lines and
 * parsed values, with small helpers to build requests and read replies. The other half plays the
 * running application: a background thread pumps a bus listener, and each decoded command changes
 * a focus timer, after which the focus status is saved with that command's id. The timer and the
 * command log are shared with the test thread under one mutex.
 */
#include "MCPTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include "core/focus/FocusStatus.h"

namespace brimlet::test {

MCPRun runMCP(const std::filesystem::path& dataDir, const std::vector<std::string>& lines,
              const std::map<std::string, std::optional<std::string>>& env) {
    std::string input;
    for (const auto& l : lines) input += l + "\n";
    auto environment = env;
    // Set after the copy, so the data folder wins over an entry of the same name passed in by the
    // caller.
    environment["BRIMLETBRIMLET_DATA_DIR"] = dataDir.string();
    auto result = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, input, environment);
    MCPRun run;
    run.status = result.status;
    run.err = result.err;
    size_t start = 0;
    // Splits by hand so that a final newline adds no empty entry while a blank line in between is
    // kept: "a\n\nb\n" gives "a", "" and "b". The blank one then fails the JSON check below.
    while (start < result.out.size()) {
        size_t end = result.out.find('\n', start);
        if (end == std::string::npos) end = result.out.size();
        run.lines.push_back(result.out.substr(start, end - start));
        start = end + 1;
    }
    for (const auto& l : run.lines) {
        auto parsed = JSONValue::parse(l);
        EXPECT_TRUE(parsed) << "not JSON: " << l;
        // A line that does not parse still adds a default value, which keeps replies[i] paired
        // with lines[i].
        run.replies.push_back(parsed.value_or(JSONValue()));
    }
    return run;
}

JSONValue request(JSONValue id, std::string_view method, std::optional<JSONValue> params) {
    JSONValue::Object members{{"jsonrpc", JSONValue("2.0")}, {"id", std::move(id)}, {"method", JSONValue(method)}};
    if (params) members.emplace("params", std::move(*params));
    return JSONValue(std::move(members));
}

JSONValue toolCall(JSONValue id, std::string_view name, JSONValue arguments) {
    return request(std::move(id), "tools/call",
                   JSONValue::object({{"name", name}, {"arguments", std::move(arguments)}}));
}

std::string line(const JSONValue& message) {
    return message.jsonString();
}

// Returns a marker text instead of failing when the reply has another shape, so a comparison in
// the test shows what was absent. Content with two entries also counts as no content.
std::string toolText(const JSONValue& reply) {
    const JSONValue* result = reply["result"];
    const JSONValue* content = result ? (*result)["content"] : nullptr;
    if (!content || !content->asArray() || content->asArray()->size() != 1) return "<no content>";
    const JSONValue* text = content->asArray()->front()["text"];
    return text && text->asString() ? *text->asString() : "<no text>";
}

// A missing or non-boolean flag reads as false, and so does a reply without a result; false alone
// does not prove that the call succeeded.
bool toolIsError(const JSONValue& reply) {
    const JSONValue* result = reply["result"];
    const JSONValue* flag = result ? (*result)["isError"] : nullptr;
    return flag && flag->asBool() && *flag->asBool();
}

StandInApplication::StandInApplication(std::filesystem::path dataDir) : store_(JSONFileStore(std::move(dataDir))) {
    auto listener = BrimletIPC::Listener::connect([this](const BrimletIPC::Notification& n) { handle(n); });
    // Has to be read before the next line moves the listener into the thread, since a moved-from
    // pointer is null.
    connected_ = listener != nullptr;
    if (connected_) thread_ = std::thread([this, l = std::move(listener)]() mutable { loop(std::move(l)); });
}

StandInApplication::~StandInApplication() {
    // The flag must be set before the join, or the loop would never end. The join must finish
    // before the members go, because the handler uses them through this.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<BrimletCommand> StandInApplication::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

FocusTimerEngine StandInApplication::engine() const {
    std::lock_guard lock(mutex_);
    return engine_;
}

void StandInApplication::loop(std::unique_ptr<BrimletIPC::Listener> listener) {
    while (!stop_) {
        pollfd fd{listener->fd(), static_cast<short>(listener->events()), 0};
        // The 20 ms limit bounds how long a stop request can go unnoticed while the bus is quiet.
        poll(&fd, 1, 20);
        listener->dispatch();
    }
}

void StandInApplication::handle(const BrimletIPC::Notification& notification) {
    if (notification.name != BrimletIPC::commandNotification || !notification.object) return;
    auto command = BrimletCommand::decode(*notification.object);
    if (!command) return;
    // Held until the status is saved, so a test that finds a command in the log and then asks for
    // the engine sees that command's effect.
    std::lock_guard lock(mutex_);
    commands_.push_back(*command);
    Date now = Date::now();
    using Action = BrimletCommand::Action;
    switch (command->action) {
        case Action::focusStart: {
            // No minutes means 25. Zero or less selects the stopwatch, and the length is held to
            // at least one minute: 0.5 starts a countdown of 60 seconds, 0 a stopwatch also given
            // 60.
            double minutes = command->minutes.value_or(25);
            // A session still active is ended first and its record dropped; focusStop is the one
            // command here that stores a session.
            if (engine_.isActive()) engine_.finish(now);
            engine_.start(minutes <= 0 ? FocusMode::stopwatch : FocusMode::countdown, std::max(minutes, 1.0) * 60,
                          command->label, now);
            break;
        }
        case Action::focusPause:
            engine_.pause(now);
            break;
        case Action::focusResume:
            engine_.resume(now);
            break;
        case Action::focusStop:
            if (auto session = engine_.finish(now)) (void)store_.appendFocusSession(*session);
            break;
        case Action::focusAddFive:
            engine_.addTime(300);
            break;
        default:
            break;
    }
    // The acknowledgement comes after the command's effect.
    (void)store_.saveFocusStatus(FocusStatus(engine_, now, command->id));
}

}  // namespace brimlet::test
