/*
 * Runs real programs to check two ways of starting a child process. PosixChildProcessLauncher
 * reports only whether the program started, so its test polls for files that the child writes.
 * ProcessRunner waits for the child and returns its output, standard error included, with the exit
 * status, or -1 when the program could not start or was killed at the time limit. The asynchronous
 * form hands the same two values to a completion on the main thread.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <chrono>

#include "app/kit/ProcessRunner.h"
#include "platform/linux/PosixChildProcessLauncher.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

using namespace std::chrono_literals;

TEST(PosixChildProcessLauncher, AStartedProgramGetsItsArgumentsAsTheyAreAndASessionOfItsOwn) {
    TempDir dir;
    PosixChildProcessLauncher launcher;
    ProcessRequest request;
    request.executable = "/bin/sh";
    // No shell between us and the program: "$1" arrives as one argument, quotes and all.
    request.arguments = {
        "-c", "printf '%s|' \"$1\" > args; cut -d' ' -f6 /proc/$$/stat > sid; cut -d' ' -f6 /proc/$PPID/stat > ours",
        "sh", "two words; $(id) \"q\""};
    request.currentDirectory = dir.path().string();
    ASSERT_TRUE(launcher.start(request));
    // The script writes this file last, so once it exists the other two are complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir / "ours"); }, 10000));
    // The shell creates the file before cut has filled it, so the content gets a moment to arrive.
    QTest::qWait(50);
    EXPECT_EQ(readFile(dir / "args"), "two words; $(id) \"q\"|");
    // Field 6 of a process's stat entry is its session id; the shell's must differ from that of
    // its parent.
    EXPECT_NE(readFile(dir / "sid"), readFile(dir / "ours"));

    request.executable = (dir / "no-such-program").string();
    EXPECT_FALSE(launcher.start(request));
}

TEST(ProcessRunner, MissingExecutableGivesMinusOneAndAReason) {
    brimlet::ProcessResult result = ProcessRunner::run("/nonexistent/tool", {});
    EXPECT_EQ(result.status, -1);
    EXPECT_FALSE(result.output.empty());
}

TEST(ProcessRunner, StandardErrorAndStatusComeBackUntrimmed) {
    brimlet::ProcessResult result = ProcessRunner::run("/bin/sh", {"-c", "echo oops >&2; exit 3"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, "oops\n");
}

TEST(ProcessRunner, OutputThatIsNotUTF8GivesEmptyTextWithTheRealStatus) {
    // The octal escapes give the bytes 0xFF and 0xFE, which cannot occur in UTF-8. The text is
    // dropped as a whole, but the exit status survives.
    brimlet::ProcessResult result = ProcessRunner::run("/bin/sh", {"-c", "printf '\\377\\376'; exit 4"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.output, "");
}

TEST(ProcessRunner, AMegabyteOfOutputDoesNotBlock) {
    // This is far more than a pipe holds by default, so the child would stall unless its output is
    // read while it is still running.
    brimlet::ProcessResult result = ProcessRunner::run("/bin/sh", {"-c", "head -c 1048576 /dev/zero | tr '\\0' x"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output.size(), 1048576u);
}

TEST(ProcessRunner, RunsInTheGivenFolder) {
    TempDir folder;
    brimlet::ProcessResult result = ProcessRunner::run("/bin/pwd", {}, folder.path().string());
    // The temporary folder may be reached through a symbolic link while pwd prints the resolved
    // path, hence the canonical form.
    EXPECT_EQ(result.output, std::filesystem::canonical(folder.path()).string() + "\n");
}

// A hung child must never freeze the caller: it is killed at the time limit,
// together with the children it started that hold the pipe open.
TEST(ProcessRunner, HungChildIsKilledAtTheTimeLimit) {
    auto started = std::chrono::steady_clock::now();
    brimlet::ProcessResult result =
        ProcessRunner::run("/bin/sh", {"-c", "echo begun; sleep 30 & sleep 30"}, std::nullopt, 300ms);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.output, "begun\n");
    // The sleeps last 30 s and the limit is 300 ms, so 5 s allows for a slow machine yet still
    // exposes a runner that waits for the pipe to close.
    EXPECT_LT(took, 5s);
}

TEST(ProcessRunner, AsyncRunCompletesOnTheMainThread) {
    bool done = false;
    QThread* completionThread = nullptr;
    ProcessRunner::runAsync("/bin/echo", {"hi"}, std::nullopt, [&](int32_t status, std::string output) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(output, "hi\n");
        completionThread = QThread::currentThread();
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(completionThread, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace brimlet::test
