// The MCP server's line handler: any line gets at most one reply, and a reply
// is one line of valid JSON. The tools write into a scratch data folder.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "core/mcp/MCPServer.h"

using namespace brimlet;

namespace {

const std::filesystem::path& folder() {
    // Memory-backed where there is one: the tools write and fsync their files.
    static const std::filesystem::path path =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("brimlet-fuzz-mcp-" + std::to_string(::getpid()));
    return path;
}

MCPServer& server() {
    static MCPServer* instance = [] {
        // No session bus: announcements go nowhere.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
        std::filesystem::create_directories(folder());
        return new MCPServer(
            BrimletDataStore(JSONFileStore(folder())), [](const BrimletCommand&) {},
            [](const std::string&) { return false; }, [] { return Date::fromSecondsSince1970(1766102400); },
            Calendar("Europe/Berlin", "en_US"));
    }();
    return *instance;
}

}  // namespace

// Files that grew past a few kilobytes start again, so every input costs about the same.
void trimDataFiles() {
    for (const char* name : {"tasks.json", "notes.md"}) {
        std::error_code error;
        auto path = folder() / name;
        if (std::filesystem::file_size(path, error) > 16 * 1024 && !error) std::filesystem::remove(path, error);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    trimDataFiles();
    auto reply = server().handleLine(fuzz::bytes(data, size));
    if (!reply) return 0;
    fuzz::fuzzCheck(reply->find('\n') == std::string::npos, "a reply is one line", *reply);
    fuzz::fuzzCheck(JSONValue::parse(*reply).has_value(), "a reply is valid JSON", *reply);
    return 0;
}
