/*
 * Collects what one hook call needs from the process (standard input, environment, pid, terminal),
 * hands it to AgentHookBridge and prints the reply if there is one. The input is read to its end
 * before the bridge is built, and oversized input ends the run at that point. Read and write
 * errors are not reported.
 */
#include "core/agents/AgentHookCommand.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/agents/AgentHookBridge.h"
#include "core/agents/ProcessLiveness.h"
#include "core/agents/ProcessTTY.h"
#include "core/storage/BrimletIPC.h"
#include "core/text/Text.h"

extern char** environ;

namespace brimlet::AgentHookCommand {

namespace {

// Tool responses can be large; beyond this the input is drained unread, so
// the agent never sees a broken pipe, and counts as not JSON.
constexpr size_t kMaxInputBytes = 64 * 1024 * 1024;

// Nothing means the input was over the limit. A read error counts as the end of input, so the
// bytes before it are still returned.
std::optional<std::string> readStandardInput() {
    std::string bytes;
    char buffer[65536];
    bool tooLong = false;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (tooLong) continue;
        if (bytes.size() + static_cast<size_t>(n) > kMaxInputBytes) {
            tooLong = true;
            // clear alone may keep the memory; shrink_to_fit asks for its release while the rest
            // is drained.
            bytes.clear();
            bytes.shrink_to_fit();
            continue;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    if (tooLong) return std::nullopt;
    return bytes;
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first '=', so A=b=c gives A the value b=c. When a name occurs twice,
        // emplace keeps the first value.
        size_t eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        out.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return out;
}

// write may take only part of the text, so the loop drops what went out and sends the rest. With
// SIGPIPE ignored in run, a closed reader shows up here as an error and ends the loop.
void writeAll(std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

int32_t run(const std::vector<std::string>& arguments) {
    // An agent that stopped listening must not turn our exit status into a signal.
    ::signal(SIGPIPE, SIG_IGN);

    auto flag = std::find(arguments.begin(), arguments.end(), "--agent-hook");
    AgentKind agent = AgentKind::claude;
    if (flag != arguments.end() && std::next(flag) != arguments.end() && *std::next(flag) == "codex")
        agent = AgentKind::codex;

    auto bytes = readStandardInput();
    if (!bytes) return 0;
    std::string input = Text::replacingInvalidUTF8(*bytes);

    AgentHookBridge bridge{
        .agent = agent,
        .store = AgentBridgeStore::standard(),
        .environment = processEnvironment(),
        .pid = static_cast<int32_t>(::getpid()),
        .captureTTY = [] { return ProcessTTY::controllingTerminal(); },
        .isAlive = &ProcessLiveness::isSameProcess,
        .post = [](const AgentEvent& event) { BrimletIPC::postAgentEvent(event); },
    };
    if (auto text = bridge.handle(input)) writeAll(*text + "\n");
    return 0;
}

}  // namespace brimlet::AgentHookCommand
