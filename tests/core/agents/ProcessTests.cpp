/*
 * Checks how a process is identified: reading its stat line, finding the terminal it belongs to,
 * and telling whether a remembered pid still means the same process. Stat lines and parent chains
 * are made up where the result must be exact, and the test's own process and a short-lived child
 * are used where the system itself has to answer. The start time links the parts: it is read from
 * the stat line and later tells a process from another one that got its pid.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "core/agents/AgentAppStatus.h"
#include "core/agents/ProcessLiveness.h"
#include "core/agents/ProcessRecord.h"
#include "core/agents/ProcessTTY.h"

namespace brimlet {
namespace {

TEST(ProcessRecord, ParsesStatLinesWithOddCommandNames) {
    // The name may hold spaces and brackets, so it ends at the last closing bracket and the fields
    // are counted from there. After it come the state, the parent 4000 and, three fields further,
    // the terminal 34817.
    auto record = ProcessRecord::parse(
        "4242 (my (odd) name) S 4000 4242 4000 34817 4242 4194560 1 0 0 0 3 1 0 0 20 0 1 0 987654 1000 200 "
        "18446744073709551615\n");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, 4242);
    EXPECT_EQ(record->parentPID, 4000);
    EXPECT_EQ(record->terminalDevice, 34817u);
    EXPECT_EQ(record->startTime, 987654u);
    EXPECT_FALSE(ProcessRecord::parse("garbage"));
    // The name is well formed, but the line ends before the terminal and the start time.
    EXPECT_FALSE(ProcessRecord::parse("12 (short) S 1 2"));
}

TEST(ProcessRecord, ReadsThisProcess) {
    auto self = ProcessRecord::read(static_cast<int32_t>(::getpid()));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid, ::getpid());
    EXPECT_EQ(self->parentPID, ::getppid());
    EXPECT_GT(self->startTime, 0u);
    EXPECT_FALSE(ProcessRecord::read(0));
}

TEST(ProcessTTY, WalksUpToTheFirstNamedTerminal) {
    // hook 50 <- sh 40 <- agent 30 (on a terminal) <- shell 20 <- 1
    std::map<int32_t, ProcessRecord> table{
        {50, {50, 40, 0, 1}}, {40, {40, 30, 0, 1}}, {30, {30, 20, 34817, 1}}, {20, {20, 1, 34817, 1}}};
    // The records are pid, parent, terminal device and start time. Passing the lookups in as
    // functions lets the walk run on this table instead of real processes.
    auto read = [&](int32_t pid) -> std::optional<ProcessRecord> {
        auto it = table.find(pid);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
    auto name = [](uint32_t device) -> std::optional<std::string> {
        if (device == 34817) return "/dev/pts/1";
        return std::nullopt;
    };
    // 50 and 40 have device 0, so the walk goes on to 30, whose device has a name.
    EXPECT_EQ(ProcessTTY::controllingTerminal(50, read, name), "/dev/pts/1");

    // No terminal anywhere: the walk stops at the parent below 2.
    for (auto& [pid, record] : table) record.terminalDevice = 0;
    EXPECT_FALSE(ProcessTTY::controllingTerminal(50, read, name));

    // A chain longer than eight processes gives up.
    std::map<int32_t, ProcessRecord> chain;
    // Each process has the next number as its parent, so 100 is the first process and 107 the
    // eighth.
    for (int32_t pid = 100; pid < 120; ++pid) chain[pid] = {pid, pid + 1, 0, 1};
    chain[109] = {109, 110, 34817, 1};  // the tenth process
    // A pid outside the chain would throw here and fail the test.
    auto readChain = [&](int32_t pid) -> std::optional<ProcessRecord> { return chain.at(pid); };
    EXPECT_FALSE(ProcessTTY::controllingTerminal(100, readChain, name));
    chain[107] = {107, 108, 34817, 1};  // the eighth
    EXPECT_EQ(ProcessTTY::controllingTerminal(100, readChain, name), "/dev/pts/1");
}

TEST(ProcessTTY, NamesNoDeviceForNoTerminal) {
    EXPECT_FALSE(ProcessTTY::deviceName(0));
}

TEST(ProcessLiveness, TellsLiveDeadAndReusedProcessesApart) {
    auto self = static_cast<int32_t>(::getpid());
    EXPECT_TRUE(ProcessLiveness::isAlive(self));
    EXPECT_FALSE(ProcessLiveness::isAlive(0));
    // For kill, 0 and -1 stand for groups of processes and not for one, so neither may count as a
    // live process.
    EXPECT_FALSE(ProcessLiveness::isAlive(-1));
    EXPECT_TRUE(ProcessLiveness::isAlive(1));  // another user's process (EPERM) counts as alive

    pid_t child = ::fork();
    // _exit keeps the child from running the exit handlers and flushing the buffers it inherited
    // from the test program.
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for. Until then it would still hold its pid as a zombie.
    EXPECT_FALSE(ProcessLiveness::isAlive(child));

    AgentAppStatus status = AgentAppStatus::current(true, 120, Date::now());
    EXPECT_EQ(status.pid, self);
    ASSERT_TRUE(status.processStartTime);
    EXPECT_TRUE(ProcessLiveness::isSameProcess(self, status.processStartTime));
    // Without a known start time there is nothing to compare, and a live pid is enough.
    EXPECT_TRUE(ProcessLiveness::isSameProcess(self, std::nullopt));
    // The same pid with another start time is a later process reusing the id.
    EXPECT_FALSE(ProcessLiveness::isSameProcess(self, *status.processStartTime + 1));
}

}  // namespace
}  // namespace brimlet
