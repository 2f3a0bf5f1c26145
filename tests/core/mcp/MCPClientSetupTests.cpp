/*
 * Checks the two texts a user pastes to register the program as an MCP server, a shell command and
 * a JSON snippet, and the executable path that such a command needs. Both texts are read back by a
 * real consumer, /bin/sh or the JSON parser, and must yield the original path even when it holds
 * quotes, control characters or shell syntax.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/mcp/MCPClientSetup.h"
#include "core/storage/BrimletPaths.h"
#include "core/storage/JSONValue.h"

namespace brimlet {
namespace {

// Expects a word that is already quoted. The whole printf line is quoted once more, because popen
// starts a shell of its own: that one removes the outer quoting and the inner sh the word's own.
std::string sh(const std::string& script) {
    // What a POSIX shell makes of the pasted command's word: printed back.
    std::string command = "/bin/sh -c " + MCPClientSetup::shellQuoted("printf %s " + script);
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST(MCPClientSetup, TheCommandLineQuotesThePathSoNothingInItRuns) {
    EXPECT_EQ(MCPClientSetup::claudeCommand("/usr/bin/brimletbrimlet"),
              "claude mcp add brimletbrimlet -- /usr/bin/brimletbrimlet --mcp");
    const std::string paths[] = {
        "/home/a b/bin/brimletbrimlet",
        "/opt/$(touch pwned)/x",
        "/opt/`id`/x",
        "/tmp/it's/x",
        "/tmp/\"q\"\\/x",
        "/tmp/semi;colon&amp|pipe*?",
        "",
    };
    for (const std::string& path : paths) {
        std::string quoted = MCPClientSetup::shellQuoted(path);
        // The shell reads the quoted word back as exactly the path.
        EXPECT_EQ(sh(quoted), path) << quoted;
        EXPECT_NE(MCPClientSetup::claudeCommand(path).find(quoted + " --mcp"), std::string::npos);
    }
}

TEST(MCPClientSetup, TheSnippetIsValidJSONWhateverThePathHolds) {
    EXPECT_EQ(MCPClientSetup::configSnippet("/usr/bin/brimletbrimlet"),
              "{\n  \"mcpServers\": {\n    \"brimletbrimlet\": {\n      \"command\": \"/usr/bin/brimletbrimlet\",\n"
              "      \"args\": [\"--mcp\"]\n    }\n  }\n}");
    std::string path = "/tmp/q\"b\\s\n\t\x01\x1f\x7f/\u00e9x";
    std::string snippet = MCPClientSetup::configSnippet(path);
    // The cast matters where char is signed: the bytes of the accented letter would be negative
    // and count as control characters. Line breaks are allowed as part of the snippet's layout.
    for (char c : snippet) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
    auto parsed = JSONValue::parse(snippet);
    ASSERT_TRUE(parsed);
    const JSONValue* command = (*(*(*parsed)["mcpServers"])["brimletbrimlet"])["command"];
    ASSERT_TRUE(command);
    EXPECT_EQ(command->stringValue(), path);
}

TEST(BrimletPaths, TheExecutableNeverCarriesTheKernelsDeletedMark) {
    EXPECT_EQ(BrimletPaths::commandExecutableFromLink("/usr/bin/brimletbrimlet (deleted)"), "/usr/bin/brimletbrimlet");
    // Linux adds " (deleted)" to the link of a running program whose file was removed. That mark
    // hides the "-app" ending, so both have to go.
    EXPECT_EQ(BrimletPaths::commandExecutableFromLink("/opt/b/brimletbrimlet-app (deleted)"), "/opt/b/brimletbrimlet");
    EXPECT_EQ(BrimletPaths::commandExecutableFromLink("/opt/b/brimletbrimlet-app"), "/opt/b/brimletbrimlet");
    EXPECT_EQ(BrimletPaths::commandExecutableFromLink("/opt/(deleted) b/x"), "/opt/(deleted) b/x");
}

}  // namespace
}  // namespace brimlet
