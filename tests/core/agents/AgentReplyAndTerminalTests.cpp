/*
 * Checks the steps a reply passes through on its way to a terminal: it is reduced to one clean
 * line, then escaped in the form tmux, kitty, screen or an AppleScript expects. Two more groups
 * cover making hidden characters visible and finding the process behind a pseudo-terminal. The
 * string tests compare fixed inputs with fixed outputs and share no state, so they can run in any
 * order. The last test opens a real pseudo-terminal and searches for its own process before and
 * after closing it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/agents/AgentReplyText.h"
#include "core/agents/AgentTerminalScripts.h"
#include "core/agents/AgentTerminalTyping.h"
#include "core/agents/AgentVisibleText.h"
#include "core/agents/PseudoTerminalOwner.h"

namespace brimlet {
namespace {

TEST(AgentReplyText, TypesExactlyOneLineOfWhatTheUserWrote) {
    struct Case {
        std::string input;
        std::string typed;
    };
    // Line breaks turn into one space, while other control characters vanish: losing the ESC byte
    // leaves "[31m" behind as plain text. A tab survives inside the text but is trimmed at the
    // ends, and input made only of blanks and breaks gives an empty reply. An invalid byte becomes
    // U+FFFD, whose UTF-8 form is EF BF BD.
    const Case cases[] = {
        {"yes\nthen run the tests", "yes then run the tests"},
        {"a\r\nb", "a b"},  // CRLF is one break
        {"a\rb", "a b"},
        {"a\u0085b\u2028c\u2029d", "a b c d"},
        {"a\x0b"
         "b\x0c"
         "c",
         "a b c"},
        {"  \t padded \t ", "padded"},
        {"-R", "-R"},
        {"bell\x07 and escape\x1b[31m", "bell and escape[31m"},
        {"c1\u009bcontrol", "c1control"},
        {"tab\tinside", "tab\tinside"},
        {" \n \r\n\t", ""},
        {"bad \xff byte", "bad \xEF\xBF\xBD byte"},
        {"émoji 👍🏽", "émoji 👍🏽"},
    };
    for (const Case& c : cases) EXPECT_EQ(AgentReplyText::clean(c.input), c.typed) << c.input;
}

// What each program is handed; the tests with real tmux, screen and kitty
// windows check that it reads back as the reply.
TEST(AgentTerminalTyping, EachProgramGetsTheReplyInItsOwnQuoting) {
    // tmux takes a semicolon at the end of an argument as a command separator, so just that one
    // gains a backslash; the one inside "a; b" stays as it is.
    EXPECT_EQ(AgentTerminalTyping::tmuxLiteral("use sqlite;"), "use sqlite\\;");
    EXPECT_EQ(AgentTerminalTyping::tmuxLiteral("x \\;"), "x \\\\;");
    EXPECT_EQ(AgentTerminalTyping::tmuxLiteral("a; b"), "a; b");

    // Backslashes are doubled so that a typed \x1b arrives as four characters and not as an
    // escape. The final \r is a backslash and a letter here, which kitty itself turns into Enter.
    EXPECT_EQ(AgentTerminalTyping::kittyText(R"(C:\dir "q" \x1b)"), R"(C:\\dir "q" \\x1b\r)");

    // screen would expand $HOME and read ^A as a control character, so both signs go out as octal
    // escapes; \015 is the carriage return that submits the line.
    EXPECT_EQ(AgentTerminalTyping::screenStuff("ok $HOME ^A \u00E9"),
              (std::vector<std::string>{"ok \\044HOME \\136A \u00E9\\015"}));
    // Long replies come in pieces within the limit, cut between characters.
    std::string text;
    for (int i = 0; i < 200; ++i) text += "\u20AC;";
    auto pieces = AgentTerminalTyping::screenStuff(text);
    // Stops here if the text was not split, because the checks in the loop would then say nothing
    // about where cuts fall.
    ASSERT_GT(pieces.size(), 1u);
    std::string joined;
    for (const std::string& piece : pieces) {
        EXPECT_LE(piece.size(), AgentTerminalTyping::screenChunkLimit);
        // Never a continuation byte first, nor a "€" (E2 82 AC) left open at the end.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << piece.substr(0, 8);
        auto last = static_cast<unsigned char>(piece.back());
        EXPECT_TRUE(last < 0x80 || last == 0xAC) << piece.substr(piece.size() - 8);
        joined += piece;
    }
    EXPECT_TRUE(joined.ends_with("\\073\\015"));
}

TEST(AgentTerminalScripts, QuotesTtyAndTextSoTheScriptStillCompiles) {
    EXPECT_EQ(AgentTerminalScripts::quoted(R"(say "hi" \ bye)"), R"(say \"hi\" \\ bye)");
    // The text ends in a backslash, which would escape the closing quote of the AppleScript string
    // if it were not doubled.
    std::string script = AgentTerminalScripts::itermType("/dev/ttys003", R"(a"b\)");
    EXPECT_NE(script.find(R"(tell s to write text "a\"b\\" newline no)"), std::string::npos);
    EXPECT_TRUE(script.starts_with("tell application id \"com.googlecode.iterm2\"\n    repeat with w in windows\n"));
    EXPECT_TRUE(script.ends_with("end tell\nreturn \"missing\""));
    EXPECT_NE(AgentTerminalScripts::terminalType("/dev/ttys1", "ls").find("                do script \"ls\" in t\n"),
              std::string::npos);
    EXPECT_TRUE(AgentTerminalScripts::itermFocus("t").ends_with("    end repeat\nend tell"));
    EXPECT_NE(AgentTerminalScripts::terminalFocus("t").find("                set index of w to 1\n"),
              std::string::npos);
}

TEST(AgentTerminalScripts, BundleIdentifiersComeFromTheTerminalOrItsProgram) {
    EXPECT_EQ(AgentTerminalScripts::bundleID(std::optional<std::string>("Apple_Terminal")), "com.apple.Terminal");
    EXPECT_EQ(AgentTerminalScripts::bundleID(std::optional<std::string>("iTerm.app")), "com.googlecode.iterm2");
    EXPECT_EQ(AgentTerminalScripts::bundleID(std::optional<std::string>("kitty")), std::nullopt);
    // A bundle ID carried by the terminal wins over the one its program name maps to.
    AgentTerminal terminal;
    terminal.program = "iTerm.app";
    terminal.bundleID = "org.example.term";
    EXPECT_EQ(AgentTerminalScripts::bundleID(terminal), "org.example.term");
}

TEST(AgentVisibleText, ShowsReorderingAndInvisibleCharacters) {
    struct Case {
        std::string input;
        std::string shown;
    };
    const Case cases[] = {
        {"rm -rf /tmp/x\u202E", "rm -rf /tmp/x<U+202E>"},       {"a\u2066b\u2069", "a<U+2066>b<U+2069>"},
        {"zero\u200Bwidth\u200F", "zero<U+200B>width<U+200F>"}, {"\uFEFFbom", "<U+FEFF>bom"},
        {"plain — text ✓\nline", "plain — text ✓\nline"},
    };
    for (const Case& c : cases) EXPECT_EQ(AgentVisibleText::revealingInvisibles(c.input), c.shown);
}

TEST(PseudoTerminalOwner, FindsTheProcessHoldingTheMasterOfATerminal) {
    // The part after /dev/pts/ must be a number to its very end, so "1x" gives no index.
    EXPECT_EQ(PseudoTerminalOwner::ptsIndex("/dev/pts/12"), 12u);
    EXPECT_EQ(PseudoTerminalOwner::ptsIndex("/dev/tty1"), std::nullopt);
    EXPECT_EQ(PseudoTerminalOwner::ptsIndex("/dev/pts/1x"), std::nullopt);
    EXPECT_EQ(PseudoTerminalOwner::ttyIndex("pos:\t0\nflags:\t02\nmnt_id:\t24\ntty-index:\t7\n"), 7u);
    EXPECT_EQ(PseudoTerminalOwner::ttyIndex("pos:\t0\n"), std::nullopt);

    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // Copied into a string because ptsname returns a static buffer, and the path is needed again
    // after the close.
    std::string slave = ::ptsname(master);
    auto owners = PseudoTerminalOwner::processes(slave);
    EXPECT_NE(std::find(owners.begin(), owners.end(), ::getpid()), owners.end()) << slave;
    ::close(master);
    owners = PseudoTerminalOwner::processes(slave);
    EXPECT_EQ(std::find(owners.begin(), owners.end(), ::getpid()), owners.end());
}

}  // namespace
}  // namespace brimlet
