// The entry point: picks exactly one run mode from the arguments. The hook,
// MCP and one-shot modes use the core only and never load a GUI library.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/AppEntryPoint.h"
#include "core/agents/AgentHookCommand.h"
#include "core/mcp/MCPServer.h"
#include "core/shell/CommandLineInterface.h"
#include "core/storage/BrimletIPC.h"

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

// The MCP server on standard input and output, until input ends.
int runMCPServer() {
    // A client that closes our output must not kill the server mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    MCPServer server(
        BrimletDataStore::standard(), [](const BrimletCommand& command) { BrimletIPC::post(command); }, {},
        [] { return Date::now(); }, Calendar::current());
    server.run();
    return 0;
}

// The folder of the running executable, where the application module lives.
std::string executableFolder() {
    std::string path(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loads the Qt application module from the executable's own folder and runs
// the mode there. Qt is never loaded for the other modes.
int runAppModule(const char* mode, const char* what, int argc, char** argv) {
    std::string folder = executableFolder();
    std::string path = folder + brimletAppModuleFileName;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        writeAll(STDERR_FILENO,
                 std::string("BrimletBrimlet: cannot load ") + path + ": " + (reason ? reason : "unknown") + "\n");
        return missingMode(what);
    }
    auto entry = reinterpret_cast<BrimletAppEntry>(::dlsym(module, brimletAppEntrySymbol));
    if (!entry) return missingMode(what);
    // The module stays loaded until exit: Qt's globals must not be unmapped under it.
    return entry(mode, argc, argv);
}

bool hasArgument(const std::vector<std::string>& arguments, std::string_view word) {
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);

    if (hasArgument(arguments, "--agent-hook")) return AgentHookCommand::run(arguments);
    if (hasArgument(arguments, "--mcp")) return runMCPServer();
    if (hasArgument(arguments, "--snapshot")) return missingMode("the snapshot renderer");

    CommandLineInterface::IO io{
        .out = [](std::string_view text) { writeAll(STDOUT_FILENO, text); },
        .err = [](std::string_view text) { writeAll(STDERR_FILENO, text); },
        .post = [](const BrimletCommand& command) { BrimletIPC::post(command); },
    };
    if (auto status = CommandLineInterface::handle(arguments, io)) return *status;

    return runAppModule("app", "the menu-bar application", argc, argv);
}
