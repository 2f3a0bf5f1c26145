/*
 * Sends replies through AgentTerminalController and checks where they end up. With a real tmux
 * server, cat in a pane writes its input to a file that the tests poll, because the text may
 * arrive after the reply call returns. With a pseudo-terminal that has only a tty and a program
 * name, the reply goes to the clipboard and the fakes record a window request. The pane's id links
 * the parts: if it is empty, tmux could not be set up and the test skips.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "app/agents/AgentTerminalController.h"
#include "platform/Platform.h"
#include "platform/linux/PosixChildProcessLauncher.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Controller = AgentTerminalController::ReplyResult;

// A tmux server of its own on a private socket, with one pane that copies
// everything typed into it to a file.
struct TmuxPane {
    // Declared first, since the paths below are built from it, and so destroyed last, after the
    // server has been killed.
    TempDir folder;
    std::string socket = (folder.path() / "tmux.sock").string();
    std::filesystem::path typed = folder.path() / "typed.txt";
    std::string pane;

    TmuxPane() {
        auto tmux = AgentTerminalController::tmuxPath();
        if (!tmux) return;
        // The empty configuration keeps the user's tmux settings out, and a detached session has
        // no client to take its size from, so the size is given.
        auto started = runProcess(*tmux, {"-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "20",
                                          "cat > '" + typed.string() + "'"});
        if (started.status != 0) return;
        auto listed = runProcess(*tmux, {"-S", socket, "display-message", "-p", "#{pane_id}"});
        if (listed.status == 0) pane = std::string(listed.out.substr(0, listed.out.find('\n')));
    }
    // The server runs on in the background after the command that started it, so it must be killed
    // here.
    ~TmuxPane() {
        if (auto tmux = AgentTerminalController::tmuxPath()) runProcess(*tmux, {"-S", socket, "kill-server"});
    }
    AgentTerminal terminal() const {
        AgentTerminal t;
        t.tmuxPane = pane;
        t.tmuxSocket = socket;
        t.program = "tmux";
        return t;
    }
    std::string contents() const { return std::filesystem::exists(typed) ? readFile(typed) : ""; }
};

TEST(AgentTerminalTmux, RepliesReachTheAgentsPaneExactlyAsWritten) {
    PlatformFakes fakes;
    TmuxPane tmux;
    if (tmux.pane.empty()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
    EXPECT_TRUE(AgentTerminalController::canType(tmux.terminal()));

    // tmux's send-keys has an option -R, so this reply must be kept from being read as one.
    EXPECT_EQ(AgentTerminalController::reply("-R", tmux.terminal()), Controller::sent("tmux"));
    EXPECT_EQ(AgentTerminalController::reply("yes\r\nthen run the tests", tmux.terminal()), Controller::sent("tmux"));
    EXPECT_EQ(AgentTerminalController::reply("  'quotes' \"and\" $HOME; Enter \u2028done", tmux.terminal()).message(),
              "Sent to tmux");
    // Each reply ends with the newline from Enter. Leading blanks are gone, "\r\n" has become one
    // space, and U+2028 another beside the space already there, hence the two before "done".
    const std::string expected = "-R\nyes then run the tests\n'quotes' \"and\" $HOME; Enter  done\n";
    EXPECT_TRUE(QTest::qWaitFor([&] { return tmux.contents() == expected; }, 10000)) << tmux.contents();

    EXPECT_EQ(AgentTerminalController::reply(" \n\t", tmux.terminal()), Controller::failed("Nothing to send"));
    AgentTerminalController::focus(tmux.terminal());  // selects the pane; a detached session shows in no window
    EXPECT_TRUE(fakes.windows->requests.empty());
}

// Runs tmux for real, except that every Enter fails.
class EnterFails final : public ChildProcessLauncher {
public:
    // Looks at the last argument only, so the text itself still reaches the pane. The outcome is
    // that of a command that ran and exited with 1, not of one that couldn't start.
    ProcessOutcome run(const ProcessRequest& request) override {
        if (!request.arguments.empty() && request.arguments.back() == "Enter")
            return {.status = 1, .output = "", .timedOut = false, .launched = true};
        return real.run(request);
    }
    bool start(const ProcessRequest& request) override { return real.start(request); }
    PosixChildProcessLauncher real;
};

TEST(AgentTerminalTmux, ATypedReplyWhoseEnterFailedIsAFailureNotACopy) {
    PlatformFakes fakes;
    TmuxPane tmux;
    if (tmux.pane.empty()) GTEST_SKIP() << "tmux is not installed";
    Platform::setProcesses(std::make_unique<EnterFails>());
    // A marker: a reply copied after the failure would overwrite it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto result = AgentTerminalController::reply("yes", tmux.terminal());
    Platform::setProcesses(nullptr);
    EXPECT_EQ(result.kind, Controller::Kind::failed);
    EXPECT_EQ(result.message(), "Typed in tmux, but Enter didn't reach it");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(AgentTerminalTmux, OtherTerminalsGetTheReplyOnTheClipboardAndTheirWindowRaised) {
    PlatformFakes fakes;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    AgentTerminal terminal;
    terminal.tty = ::ptsname(master);
    terminal.program = "kitty";
    fakes.windows->withWindows = {static_cast<int32_t>(::getpid())};
    EXPECT_FALSE(AgentTerminalController::canType(terminal));

    auto result = AgentTerminalController::reply("run it\nagain", terminal);
    EXPECT_EQ(result.kind, Controller::Kind::copied);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("run it again"));
    // Stops here if there is no request, as the next check indexes the first.
    ASSERT_EQ(fakes.windows->requests.size(), 1u);
    // This process holds the terminal's master side, as an emulator would.
    EXPECT_EQ(fakes.windows->requests[0], std::vector<int32_t>{static_cast<int32_t>(::getpid())});
    ::close(master);

    EXPECT_EQ(AgentTerminalController::reply("hi", std::nullopt).message(),
              "Copied. Paste it in your terminal with Ctrl+Shift+V");
    EXPECT_FALSE(AgentTerminalController::canType(std::nullopt));
}

}  // namespace
}  // namespace brimlet::test
