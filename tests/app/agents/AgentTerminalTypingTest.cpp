/*
 * Types the same set of awkward replies into real tmux, screen and kitty windows and checks that
 * the programs inside read them as expected. Each target starts its program in a temporary folder,
 * runs a copier in the window and reports through ready() whether setup worked; tests skip if not.
 * typesEveryCharacterExactly sends the replies in order and then waits for the whole transcript,
 * since delivery may go on after the call. The other tests cover replies that can't be typed: they
 * go to the clipboard, or count as failures once text has already reached the pane.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <signal.h>

#include "app/agents/AgentTerminalController.h"
#include "platform/Platform.h"
#include "platform/linux/PosixChildProcessLauncher.h"
#include "support/PlatformFakes.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using Controller = AgentTerminalController::ReplyResult;

// Every kind of character a reply may hold, and what the agent must read.
// Line breaks are refused before typing; everything else arrives unchanged.
struct Reply {
    std::string typed;
    std::string read;
};
// The cases are chosen for what the programs treat specially: tmux takes a semicolon at the end of
// an argument as a command separator, screen's stuff command expands ^M, octal codes and $NAME,
// and kitty's send-text reads backslash escapes. Text beginning with a dash could be taken for an
// option. Each has to arrive as itself.
std::vector<Reply> everyCharacterClass() {
    std::vector<Reply> replies{
        {"yes, use sqlite;", "yes, use sqlite;"},
        {"x = 1 \\;", "x = 1 \\;"},
        {";", ";"},
        {"\\;", "\\;"},
        {"done;;", "done;;"},
        {"-R", "-R"},
        {"--", "--"},
        {"'single' \"double\" `id`", "'single' \"double\" `id`"},
        {"$HOME ${HOME} $(id) $", "$HOME ${HOME} $(id) $"},
        {"^M ^A caret", "^M ^A caret"},
        {"a\\b \\n \\033 \\x41 \\101 \\", "a\\b \\n \\033 \\x41 \\101 \\"},
        {"tab\there", "tab\there"},
        {"gr\u00FC\u00DF \u20AC \U0001F642", "gr\u00FC\u00DF \u20AC \U0001F642"},
        {"yes\r\nthen run the tests", "yes then run the tests"},
        {"  padded \u2028line  ", "padded  line"},
    };
    // Longer than one piece of what screen takes at a time, with multi-byte characters at every offset.
    std::string longReply;
    // The 90 pieces take 14 bytes up to number 9 and 15 after that, 1340 in all, or 1344 with the
    // ending. The running number shows a lost or swapped piece. A Linux terminal in line mode
    // keeps at most 4096 bytes of one line, so a much longer text would be cut before cat could
    // read it.
    for (int i = 0; i < 90; ++i) longReply += "ok; $x \u00E9\u20AC" + std::to_string(i) + " ";
    longReply += "end;";
    replies.push_back({longReply, longReply});
    return replies;
}

// Enter ends each line, so the replies "-R" and "--" give "-R\n--\n". The order counts.
std::string expectedTranscript(const std::vector<Reply>& replies) {
    std::string all;
    for (const Reply& reply : replies) all += reply.read + "\n";
    return all;
}

// Where a reply goes: a real multiplexer or emulator whose window runs a
// command copying everything typed into it to a file.
struct TypingTarget {
    virtual ~TypingTarget() = default;
    virtual bool ready() const = 0;
    virtual AgentTerminal terminal() const = 0;
    virtual std::string name() const = 0;
    // In the base class, so that it is there before a target's own paths and is removed only after
    // the target's destructor has stopped its program.
    TempDir folder;
    std::filesystem::path typed = folder.path() / "typed.txt";
    // exec puts cat in the shell's place, so closing the window ends the copier itself. The path
    // stands in single quotes and so must hold none.
    std::string copier() const { return "exec cat > '" + typed.string() + "'"; }
    std::string contents() const { return std::filesystem::exists(typed) ? readFile(typed) : ""; }
};

// A tmux server of its own on a private socket.
struct TmuxPane final : TypingTarget {
    std::string socket = (folder.path() / "tmux.sock").string();
    std::string pane;

    TmuxPane() {
        auto tmux = AgentTerminalController::tmuxPath();
        if (!tmux) return;
        auto started =
            runProcess(*tmux, {"-S", socket, "-f", "/dev/null", "new-session", "-d", "-x", "200", "-y", "20", copier()});
        if (started.status != 0) return;
        auto listed = runProcess(*tmux, {"-S", socket, "display-message", "-p", "#{pane_id}"});
        // Cuts the newline after the id, "%0\n" to "%0". If the query fails the pane stays empty
        // and ready() is false.
        if (listed.status == 0) pane = std::string(listed.out.substr(0, listed.out.find('\n')));
    }
    ~TmuxPane() override {
        if (auto tmux = AgentTerminalController::tmuxPath()) runProcess(*tmux, {"-S", socket, "kill-server"});
    }
    bool ready() const override { return !pane.empty(); }
    std::string name() const override { return "tmux"; }
    AgentTerminal terminal() const override {
        AgentTerminal t;
        t.tmuxPane = pane;
        t.tmuxSocket = socket;
        t.program = "tmux";
        return t;
    }
};

// A detached GNU screen session with its sockets in a folder of its own.
struct ScreenWindow final : TypingTarget {
    std::filesystem::path sockets = folder.path() / "screens";
    // Set for as long as this object lives: the session, the replies to it and the final quit must
    // look in the same folder.
    ScopedEnv screenDir{"SCREENDIR", sockets.string()};
    std::string session;

    ScreenWindow() {
        auto screen = AgentTerminalController::screenPath();
        if (!screen) return;
        std::filesystem::create_directory(sockets);
        // screen wants its socket folder at mode 700 and refuses to start otherwise.
        std::filesystem::permissions(sockets, std::filesystem::perms::owner_all);
        std::string name = "agent" + std::to_string(::getpid());
        if (runProcess(*screen, {"-dmS", name, "sh", "-c", copier()}).status != 0) return;
        // The session is listed as "<pid>.<name>" once it is up.
        (void)QTest::qWaitFor(
            [&] {
                // With process id 4321 the name is "agent4321" and the socket "<pid>.agent4321",
                // where the first number is screen's own. The name is matched by its ending, and
                // the full form is kept because it names one session exactly.
                for (const auto& entry : std::filesystem::directory_iterator(sockets))
                    if (entry.path().filename().string().ends_with("." + name)) session = entry.path().filename();
                return !session.empty();
            },
            10000);
    }
    ~ScreenWindow() override {
        if (auto screen = AgentTerminalController::screenPath(); screen && !session.empty())
            runProcess(*screen, {"-S", session, "-X", "quit"});
    }
    bool ready() const override { return !session.empty(); }
    std::string name() const override { return "screen"; }
    AgentTerminal terminal() const override {
        AgentTerminal t;
        t.screenSession = session;
        // screen numbers windows from 0, and this session has just one.
        t.screenWindow = "0";
        return t;
    }
};

// kitty with remote control on, listening on a socket of its own, in an X
// server of its own (software GL), so its window disturbs no other test.
struct KittyWindow final : TypingTarget {
    std::string socket = "unix:" + (folder.path() / "kitty.sock").string();
    // Written by the shell inside the window, so it also signals that the window is up.
    std::filesystem::path idFile = folder.path() / "window-id";
    QProcess process;
    std::string window;

    KittyWindow() {
        auto kitty = AgentTerminalController::kittyPath();
        if (!kitty || ::access("/usr/bin/xvfb-run", X_OK) != 0) return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LIBGL_ALWAYS_SOFTWARE", "1");
        environment.insert("HOME", QString::fromStdString(folder.path().string()));
        process.setProcessEnvironment(environment);
        // Runs in the child before exec. The new session makes the child the leader of a process
        // group with its own pid as id, which the destructor needs to signal xvfb-run together
        // with what it started in that group.
        process.setChildProcessModifier([] { ::setsid(); });
        // The id is written before the copier takes the shell's place, as nothing after exec would
        // run. KITTY_WINDOW_ID is expanded by that shell, not here.
        std::string script = "printf %s \"$KITTY_WINDOW_ID\" > '" + idFile.string() + "'; " + copier();
        process.start("/usr/bin/xvfb-run",
                      {"-a", "-s", "-screen 0 800x600x24 -nolisten tcp", QString::fromStdString(*kitty), "--config",
                       "NONE", "-o", "allow_remote_control=yes", "--listen-on", QString::fromStdString(socket), "sh",
                       "-c", QString::fromStdString(script)});
        if (!process.waitForStarted(10000)) return;
        (void)QTest::qWaitFor(
            [&] {
                // The file can exist before its text is written, so an empty read means another
                // try. The wait also ends early when the process has stopped, as no id can come
                // then.
                if (std::filesystem::exists(idFile)) window = readFile(idFile);
                return !window.empty() || process.state() == QProcess::NotRunning;
            },
            30000);
    }
    ~KittyWindow() override {
        // Must come first: a process that isn't running has pid 0, and kill with 0 signals the
        // test's own process group.
        if (process.state() == QProcess::NotRunning) return;
        ::kill(-static_cast<pid_t>(process.processId()), SIGTERM);
        if (!process.waitForFinished(10000)) ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }
    bool ready() const override { return !window.empty(); }
    std::string name() const override { return "kitty"; }
    AgentTerminal terminal() const override {
        AgentTerminal t;
        t.kittySocket = socket;
        t.kittyWindow = window;
        return t;
    }
};

// All replies are sent before the file is checked, and it is compared as a whole, so lost, doubled
// or reordered text fails as much as a wrong character.
void typesEveryCharacterExactly(const TypingTarget& target) {
    auto replies = everyCharacterClass();
    for (const Reply& reply : replies)
        EXPECT_EQ(AgentTerminalController::reply(reply.typed, target.terminal()).message(), "Sent to " + target.name())
            << reply.typed;
    std::string expected = expectedTranscript(replies);
    EXPECT_TRUE(QTest::qWaitFor([&] { return target.contents() == expected; }, 10000))
        << "read:\n" << target.contents() << "\nexpected:\n" << expected;
}

TEST(AgentTerminalTyping, RepliesReachTheAgentsTmuxPaneExactlyAsWritten) {
    PlatformFakes fakes;
    TmuxPane tmux;
    if (!tmux.ready()) GTEST_SKIP() << "tmux is not installed (scripts/setup installs it)";
    EXPECT_TRUE(AgentTerminalController::canType(tmux.terminal()));
    typesEveryCharacterExactly(tmux);

    EXPECT_EQ(AgentTerminalController::reply(" \n\t", tmux.terminal()), Controller::failed("Nothing to send"));
    AgentTerminalController::focus(tmux.terminal());  // selects the pane; a detached session shows in no window
    EXPECT_TRUE(fakes.windows->requests.empty());
}

TEST(AgentTerminalTyping, RepliesReachTheAgentsScreenWindowExactlyAsWritten) {
    PlatformFakes fakes;
    ScreenWindow screen;
    if (!screen.ready()) GTEST_SKIP() << "GNU screen is not installed (scripts/setup installs it)";
    EXPECT_TRUE(AgentTerminalController::canType(screen.terminal()));
    typesEveryCharacterExactly(screen);
}

TEST(AgentTerminalTyping, AGoneScreenWindowOrSessionGetsTheClipboard) {
    PlatformFakes fakes;
    ScreenWindow screen;
    if (!screen.ready()) GTEST_SKIP() << "GNU screen is not installed";
    AgentTerminal noWindow = screen.terminal();
    noWindow.screenWindow = "7";
    AgentTerminal noSession = screen.terminal();
    noSession.screenSession = "1.gone";
    for (const AgentTerminal& gone : {noWindow, noSession}) {
        auto result = AgentTerminalController::reply("use the cache;", gone);
        EXPECT_EQ(result.kind, Controller::Kind::copied) << result.message();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("use the cache;"));
        // Cleared so that the second round can't pass on the first one's text.
        QGuiApplication::clipboard()->clear();
    }
    // A reply to the real window afterwards is the only thing it ever read.
    EXPECT_EQ(AgentTerminalController::reply("after", screen.terminal()), Controller::sent("screen"));
    // The whole file is compared, so text that had strayed here from the two earlier replies would
    // show before "after".
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.contents() == "after\n"; }, 10000)) << screen.contents();
}

TEST(AgentTerminalTyping, RepliesReachTheAgentsKittyWindowExactlyAsWritten) {
    PlatformFakes fakes;
    KittyWindow kitty;
    if (!kitty.ready()) GTEST_SKIP() << "kitty did not start under Xvfb";
    EXPECT_TRUE(AgentTerminalController::canType(kitty.terminal()));
    typesEveryCharacterExactly(kitty);

    // Another window id, or kitty with remote control off (no socket): the clipboard.
    AgentTerminal gone = kitty.terminal();
    // The socket is still the right one, but kitty was started with one window only and none has
    // this id.
    gone.kittyWindow = "99";
    AgentTerminal off = kitty.terminal();
    off.kittySocket.reset();
    EXPECT_FALSE(AgentTerminalController::canType(off));
    for (const AgentTerminal& elsewhere : {gone, off}) {
        auto result = AgentTerminalController::reply("not here;", elsewhere);
        EXPECT_EQ(result.kind, Controller::Kind::copied) << result.message();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("not here;"));
    }
}

// Runs tmux for real, except that every Enter fails.
class EnterFails final : public ChildProcessLauncher {
public:
    ProcessOutcome run(const ProcessRequest& request) override {
        if (!request.arguments.empty() && request.arguments.back() == "Enter")
            return {.status = 1, .output = "", .timedOut = false, .launched = true};
        return real.run(request);
    }
    bool start(const ProcessRequest& request) override { return real.start(request); }
    PosixChildProcessLauncher real;
};

TEST(AgentTerminalTyping, ATypedReplyWhoseEnterFailedIsAFailureNotACopy) {
    PlatformFakes fakes;
    TmuxPane tmux;
    if (!tmux.ready()) GTEST_SKIP() << "tmux is not installed";
    Platform::setProcesses(std::make_unique<EnterFails>());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto result = AgentTerminalController::reply("yes", tmux.terminal());
    Platform::setProcesses(nullptr);
    EXPECT_EQ(result.kind, Controller::Kind::failed);
    EXPECT_EQ(result.message(), "Typed in tmux, but Enter didn't reach it");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST(AgentTerminalTyping, OtherTerminalsGetTheReplyOnTheClipboardAndTheirWindowRaised) {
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
    // Named by the hook's variables until its window is known; then by the window.
    EXPECT_EQ(AgentTerminalController::terminalName(terminal), std::nullopt);
    // With no window name known, "kitty" gives nothing while this value is returned as it stands.
    terminal.program = "WezTerm";
    EXPECT_EQ(AgentTerminalController::terminalName(terminal), "WezTerm");
    // A name known for the window's process wins over the program variable, and the message below
    // uses it as well.
    fakes.windows->names[static_cast<int32_t>(::getpid())] = "Konsole";
    EXPECT_EQ(AgentTerminalController::terminalName(terminal), "Konsole");

    auto result = AgentTerminalController::reply("run it\nagain", terminal);
    EXPECT_EQ(result.message(), "Copied. Paste it in Konsole with Ctrl+Shift+V");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("run it again"));
    ASSERT_EQ(fakes.windows->requests.size(), 1u);
    // This process holds the terminal's master side, as an emulator would.
    EXPECT_EQ(fakes.windows->requests[0], std::vector<int32_t>{static_cast<int32_t>(::getpid())});
    ::close(master);

    // With no terminal at all the message falls back to a general name.
    EXPECT_EQ(AgentTerminalController::reply("hi", std::nullopt).message(),
              "Copied. Paste it in your terminal with Ctrl+Shift+V");
    EXPECT_FALSE(AgentTerminalController::canType(std::nullopt));
}

}  // namespace
}  // namespace brimlet::test
