/*
 * Runs the built executable as a child process and checks what a caller sees: exit status,
 * standard output and standard error. For options that command the running app, a recorder on the
 * session bus is set up first, then the process runs, and the notification it posted is decoded
 * and compared with a table of cases. Tests that need a live bus skip without one, while others
 * take the bus away on purpose to show that the program stays quiet. The last test looks at the
 * executable itself and which libraries it is linked to.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <regex>

#include "core/storage/BrimletCommand.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::runProcess;

const std::string kExecutable = BRIMLET_EXECUTABLE;

// Compared byte for byte, spaces and final newline included. Adjacent literals are joined, so the
// list of tabs is one line of output although it is split here. The version number stands here and
// again in the version test, and both must change together.
const std::string kUsage =
    "BrimletBrimlet 1.1.1\n\n"
    "Usage: BrimletBrimlet [option]\n"
    "  (no option)        Start the app\n"
    "  --mcp              Run the Model Context Protocol server on stdio\n"
    "  --agent-hook <agent>  Hook for Claude Code (claude) or Codex (codex); reads the event on stdin\n"
    "  --toggle           Open or close the brimlet of the running app\n"
    "  --open <tab>       Open a tab: home, tray, calendar, tasks, notes, focus, clipboard, saved, mirror, shortcuts, "
    "agents\n"
    "  --close            Close the brimlet\n"
    "  --focus [minutes]  Start a focus timer (default 25; 0 = stopwatch)\n"
    "  --stop-focus       Stop the focus timer\n"
    "  --version          Print the version\n"
    "  --help             Show this help\n";

TEST(CommandLine, HelpAndVersionPrintExactly) {
    auto help = runProcess(kExecutable, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kUsage);
    EXPECT_EQ(help.err, "");
    // With both options given, the version alone is printed and the usage does not follow.
    auto version = runProcess(kExecutable, {"--version", "--help"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "1.1.1\n");
}

// What one command line must post. An empty tab or minutes means the decoded command must not
// carry that field at all, which is different from carrying 0.
struct PostCase {
    std::vector<std::string> arguments;
    std::string action;
    std::optional<std::string> tab;
    std::optional<double> minutes;
};

class CommandLinePosts : public ::testing::TestWithParam<PostCase> {};

TEST_P(CommandLinePosts, PostsOneCommandAndExitsZero) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    const auto& c = GetParam();
    // The recorder has to be listening before the process starts, since a bus signal is not kept
    // for later listeners.
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    auto result = runProcess(kExecutable, c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const auto& got = recorder.waitFor(1);
    // waitFor is asked for just one notification; the further 100 ms leave time for a wrongly
    // posted second one.
    recorder.settle(std::chrono::milliseconds(100));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, "app.brimletbrimlet.command");
    auto command = BrimletCommand::decode(got[0].object.value_or(""));
    ASSERT_TRUE(command) << got[0].object.value_or("(none)");
    EXPECT_EQ(rawValue(command->action), c.action);
    EXPECT_EQ(command->tab, c.tab);
    EXPECT_EQ(command->minutes, c.minutes);
    EXPECT_FALSE(command->label);
    // The id is new on each run, so only its form can be checked: a version 4 UUID in upper case,
    // with 4 opening the third group and 8, 9, A or B the fourth.
    EXPECT_TRUE(std::regex_match(command->id,
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
}

// The cases fix how the words are read. An option after --open is not taken as a tab, so home is
// opened, and a stray first word is passed over. Minutes that are no number, such as "soon" or "
// 5" with its leading space, fall back to 25. 0x10 is read as hexadecimal 16, and 0 and -5 are
// posted as they stand.
INSTANTIATE_TEST_SUITE_P(Options, CommandLinePosts,
                         ::testing::Values(PostCase{{"--toggle"}, "toggleBrimlet", {}, {}},
                                           PostCase{{"--close"}, "closeBrimlet", {}, {}},
                                           PostCase{{"--stop-focus"}, "focusStop", {}, {}},
                                           PostCase{{"--open"}, "openBrimlet", "home", {}},
                                           PostCase{{"--open", "tasks"}, "openBrimlet", "tasks", {}},
                                           PostCase{{"--open", "--close"}, "openBrimlet", "home", {}},
                                           PostCase{{"stray", "--open", "agents"}, "openBrimlet", "agents", {}},
                                           PostCase{{"--focus"}, "focusStart", {}, 25.0},
                                           PostCase{{"--focus", "soon"}, "focusStart", {}, 25.0},
                                           PostCase{{"--focus", " 5"}, "focusStart", {}, 25.0},
                                           PostCase{{"--focus", "0"}, "focusStart", {}, 0.0},
                                           PostCase{{"--focus", "12.5"}, "focusStart", {}, 12.5},
                                           PostCase{{"--focus", "-5"}, "focusStart", {}, -5.0},
                                           PostCase{{"--focus", "0x10"}, "focusStart", {}, 16.0}));

TEST(CommandLine, UnknownTabIsTheOnlyUsageError) {
    test::NotificationRecorder recorder;
    // Tab names are matched by case: "tasks" opens the tab in the table above, "Tasks" ends with
    // status 2.
    auto result = runProcess(kExecutable, {"--open", "Tasks"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Unknown tab \u201CTasks\u201D.\n");
    EXPECT_TRUE(recorder.settle().empty()) << "nothing is posted";
}

TEST(CommandLine, InfiniteOrNaNMinutesPostNothing) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    // 1e999 is too large for a double and becomes infinity, so it belongs with "inf". None of
    // these falls back to 25 minutes as a word like "soon" does, and none is reported as an error.
    for (const char* value : {"inf", "nan", "1e999"}) {
        auto result = runProcess(kExecutable, {"--focus", value});
        EXPECT_EQ(result.status, 0) << value;
        EXPECT_EQ(result.out + result.err, "") << value;
    }
    EXPECT_TRUE(recorder.settle().empty());
}

TEST(CommandLine, ModeWordsWinWhereverTheyStand) {
    // No bus address and a data folder that does not exist, so these runs reach neither a running
    // app nor the user's own data.
    const std::map<std::string, std::optional<std::string>> env{{"BRIMLETBRIMLET_DATA_DIR", "/nonexistent/brimlet"},
                                                                {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    // The MCP server answers the request on its input; a toggle would print nothing.
    auto mcp = runProcess(kExecutable, {"--toggle", "--mcp"},
                          R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                          R"("capabilities":{},"clientInfo":{"name":"t","version":"1"}}})"
                          "\n",
                          env);
    EXPECT_EQ(mcp.status, 0);
    EXPECT_NE(mcp.out.find("\"protocolVersion\":\"2025-06-18\""), std::string::npos) << mcp.out;

    // The snapshot mode takes over from --open and speaks of itself.
    auto snapshot = runProcess(kExecutable, {"--open", "--snapshot"}, {}, env);
    EXPECT_NE(snapshot.status, 0);
    EXPECT_NE(snapshot.out, kUsage);
    EXPECT_NE(snapshot.err.find("snapshot"), std::string::npos) << snapshot.err;

    // The hook reads its event and, with no application, prints nothing;
    // --help would have printed the usage.
    auto hook = runProcess(kExecutable, {"--help", "--agent-hook", "claude"},
                           R"({"hook_event_name":"Stop","session_id":"s1","cwd":"/tmp"})", env);
    EXPECT_EQ(hook.status, 0);
    EXPECT_EQ(hook.out, "");
    EXPECT_EQ(hook.err, "");

    // The control for the hook case: in the same environment --help alone does print the usage, so
    // the hook's empty output comes from its mode and not from the surroundings.
    auto help = runProcess(kExecutable, {"--help"}, {}, env);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kUsage);
}

TEST(CommandLine, PostingWithoutASessionBusIsSilent) {
    // Two ways to have no bus: no address at all, and an address nobody listens on. The runtime
    // folder and DISPLAY are taken away too, because D-Bus clients can use them to find or start a
    // bus without an address.
    for (const auto& address : std::vector<std::optional<std::string>>{std::nullopt, "unix:path=/nonexistent/bus"}) {
        auto result = runProcess(
            kExecutable, {"--toggle"}, {},
            {{"DBUS_SESSION_BUS_ADDRESS", address}, {"XDG_RUNTIME_DIR", "/nonexistent"}, {"DISPLAY", std::nullopt}});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
    }
}

TEST(CommandLine, OneShotPathLoadsNoGUILibrary) {
    auto ldd = runProcess("/usr/bin/ldd", {kExecutable});
    ASSERT_EQ(ldd.status, 0);
    // ldd follows dependencies of dependencies, so a GUI library pulled in through another library
    // would be found as well.
    for (const char* gui : {"libQt", "libX11", "libxcb", "libgtk", "libGL"}) {
        EXPECT_EQ(ldd.out.find(gui), std::string::npos) << gui << " linked:\n" << ldd.out;
    }
    // Outside sanitizer builds the executable is wholly static: a start maps
    // no library. Either way the core, ICU and simdjson are linked in.
    if (!BRIMLET_SANITIZED) {
        EXPECT_NE(ldd.out.find("statically linked"), std::string::npos) << ldd.out;
    }
    std::vector<std::string> statics = {"libbrimletbrimlet", "libicu", "libsimdjson"};
    // The compiler's own runtime libraries may be shared in a sanitizer build, so they are
    // demanded to be absent only outside one.
    if (!BRIMLET_SANITIZED) statics.insert(statics.end(), {"libstdc++", "libgcc_s"});
    for (const auto& name : statics) EXPECT_EQ(ldd.out.find(name), std::string::npos) << name << ":\n" << ldd.out;
}

}  // namespace
}  // namespace brimlet
