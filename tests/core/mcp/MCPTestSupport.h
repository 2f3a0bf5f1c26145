#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/focus/FocusTimerEngine.h"
#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletDataStore.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/JSONValue.h"
#include "support/TestSupport.h"

namespace brimlet {
// Readable failure messages for JSON values.
inline void PrintTo(const JSONValue& value, std::ostream* os) {
    *os << value.jsonString();
}
}  // namespace brimlet

namespace brimlet::test {

// One run of `brimletbrimlet --mcp` over the data folder: the lines in, each
// output line parsed.
struct MCPRun {
    int status = -1;
    std::vector<std::string> lines;
    std::vector<JSONValue> replies;
    std::string err;
};

MCPRun runMCP(const std::filesystem::path& dataDir, const std::vector<std::string>& lines,
              const std::map<std::string, std::optional<std::string>>& env = {});

JSONValue request(JSONValue id, std::string_view method, std::optional<JSONValue> params = std::nullopt);
JSONValue toolCall(JSONValue id, std::string_view name, JSONValue arguments = JSONValue(JSONValue::Object{}));
std::string line(const JSONValue& message);

// The single text and the error flag of a tools/call reply.
std::string toolText(const JSONValue& reply);
bool toolIsError(const JSONValue& reply);

// A small stand-in for the running application: it receives the command
// signals on the session bus, drives a timer engine as the application
// would, and writes focus-status.json with each command's id afterwards.
class StandInApplication {
public:
    explicit StandInApplication(std::filesystem::path dataDir);
    ~StandInApplication();

    bool connected() const { return connected_; }
    std::vector<BrimletCommand> commands() const;
    FocusTimerEngine engine() const;

private:
    void loop(std::unique_ptr<BrimletIPC::Listener> listener);
    void handle(const BrimletIPC::Notification& notification);

    BrimletDataStore store_;
    mutable std::mutex mutex_;
    std::vector<BrimletCommand> commands_;
    FocusTimerEngine engine_;
    std::atomic<bool> stop_{false};
    bool connected_ = false;
    std::thread thread_;
};

}  // namespace brimlet::test
