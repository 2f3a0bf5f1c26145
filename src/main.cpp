// The entry point: picks exactly one run mode from the arguments. The hook,
// MCP and one-shot modes run here on the statically linked core and never
// load a GUI library; the modes that need Qt exec the application executable.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/agents/AgentHookCommand.h"
#include "core/mcp/MCPServer.h"
#include "core/shell/CommandLineInterface.h"
#include "core/shell/SnapshotCommand.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/BrimletPaths.h"

namespace {

using namespace brimlet;

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

int missingMode(std::string_view what) {
    writeAll(STDERR_FILENO, "BrimletBrimlet: this build lacks " + std::string(what) + ".\n");
    return 1;
}

// How long the focus tools wait for the application's acknowledgement:
// BRIMLETBRIMLET_ACKNOWLEDGEMENT_WAIT_MS (1 to 600000) where a heavily loaded
// machine answers slower, else the usual wait.
std::chrono::milliseconds acknowledgementWait() {
    const char* text = std::getenv("BRIMLETBRIMLET_ACKNOWLEDGEMENT_WAIT_MS");
    if (!text || !*text) return MCPServer::acknowledgementTimeout;
    const char* end = text + std::strlen(text);
    long long value = 0;
    auto parsed = std::from_chars(text, end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end || value < 1 || value > 600000)
        return MCPServer::acknowledgementTimeout;
    return std::chrono::milliseconds(value);
}

// The MCP server on standard input and output, until input ends.
int runMCPServer() {
    // A client that closes our output must not kill the server mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    // Buffers of a few megabytes (a file's text, a listing) come from the
    // heap and are reused when freed, rather than mapped afresh and faulted
    // in page by page; larger ones are still mapped, so that a very long
    // list's memory is given back as soon as it is freed.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    // A session makes many calls: unchanged files are decoded once.
    JSONFileStore files(BrimletPaths::dataDirectory());
    files.setKeepsDecodedFiles(true);
    std::filesystem::path directory = files.directory();
    MCPServer server(
        BrimletDataStore(std::move(files)), [](const BrimletCommand& command) { BrimletIPC::post(command); },
        [directory, wait = acknowledgementWait()](const std::string& id) {
            return MCPServer::pollAcknowledgement(directory, id, wait);
        },
        [] { return Date::now(); });
    server.run();
    return 0;
}

// Replaces this process with the application executable beside this one,
// with the same arguments and process id. Qt is never loaded for the other
// modes, and the process never holds two copies of the core.
int execApplication(const char* what, char** argv) {
    auto self = BrimletPaths::commandExecutable();
    if (self.empty()) return missingMode(what);
    std::string path = self.replace_filename(BrimletPaths::applicationExecutableName).string();
    ::execv(path.c_str(), argv);
    int error = errno;
    writeAll(STDERR_FILENO, "BrimletBrimlet: cannot start " + path + ": " + std::strerror(error) + "\n");
    return missingMode(what);
}

bool hasArgument(const std::vector<std::string>& arguments, std::string_view word) {
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);

    if (hasArgument(arguments, "--agent-hook")) return AgentHookCommand::run(arguments);
    if (hasArgument(arguments, "--mcp")) return runMCPServer();
    if (hasArgument(arguments, "--snapshot")) {
        // Usage and data-folder errors are told before any GUI library loads.
        auto folders = SnapshotCommand::check(arguments, [](std::string_view text) { writeAll(STDERR_FILENO, text); });
        if (const int* status = std::get_if<int>(&folders)) return *status;
        return execApplication("the snapshot renderer", argv);
    }

    CommandLineInterface::IO io{
        .out = [](std::string_view text) { writeAll(STDOUT_FILENO, text); },
        .err = [](std::string_view text) { writeAll(STDERR_FILENO, text); },
        .post = [](const BrimletCommand& command) { BrimletIPC::post(command); },
    };
    if (auto status = CommandLineInterface::handle(arguments, io)) return *status;

    return execApplication("the menu-bar application", argv);
}
