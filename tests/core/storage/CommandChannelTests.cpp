#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletIPC.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

TEST(BrimletCommand, WritesOnlySetMembersInSortedOrder) {
    BrimletCommand plain(BrimletCommand::Action::toggleBrimlet);
    plain.id = "ID";
    EXPECT_EQ(plain.encodedString(), R"({"action":"toggleBrimlet","id":"ID"})");

    BrimletCommand full(BrimletCommand::Action::focusStart);
    full.id = "ID";
    full.minutes = 25;
    full.label = "a/b";
    full.tab = "tasks";
    EXPECT_EQ(full.encodedString(), R"({"action":"focusStart","id":"ID","label":"a\/b","minutes":25,"tab":"tasks"})");
}

TEST(BrimletCommand, NewIDsAreUpperCaseUUIDs) {
    BrimletCommand a, b;
    EXPECT_EQ(a.id.size(), 36u);
    EXPECT_NE(a.id, b.id);
    for (char c : a.id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << a.id;
    EXPECT_EQ(a.id[14], '4');
}

TEST(BrimletCommand, RoundTripsAndReadsLeniently) {
    BrimletCommand command(BrimletCommand::Action::focusStart);
    command.minutes = 12.5;
    command.label = "Write";
    EXPECT_EQ(BrimletCommand::decode(*command.encodedString()), command);

    auto extra = BrimletCommand::decode(R"({"id":"x","action":"reload","extra":[1],"minutes":null,"tab":null})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->action, BrimletCommand::Action::reload);
    EXPECT_FALSE(extra->minutes);

    for (const char* bad :
         {R"({"action":"reload"})", R"({"id":"x","action":"Reload"})", R"({"id":1,"action":"reload"})",
          R"({"id":"x","action":"reload","minutes":"5"})", R"(["reload"])", "not json"}) {
        EXPECT_FALSE(BrimletCommand::decode(bad)) << bad;
    }
}

TEST(BrimletCommand, NonFiniteMinutesCannotBeWritten) {
    BrimletCommand command(BrimletCommand::Action::focusStart);
    command.minutes = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(command.encodedString());
    command.minutes = std::nan("");
    EXPECT_FALSE(command.encodedString());
}

TEST(BrimletIPC, PostsReachAListenerOnTheSessionBus) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    BrimletCommand command(BrimletCommand::Action::closeBrimlet);
    BrimletIPC::post(command);
    BrimletIPC::postDataChanged("tasks");
    BrimletIPC::postDataChanged(std::nullopt);
    const auto& got = recorder.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, BrimletIPC::commandNotification);
    EXPECT_EQ(BrimletCommand::decode(got[0].object.value_or("")), command);
    EXPECT_EQ(got[1].name, BrimletIPC::dataChangedNotification);
    EXPECT_EQ(got[1].object, "tasks");
    EXPECT_FALSE(got[2].object);
}

TEST(BrimletIPC, ListenerDropsOversizedPayloads) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::string(BrimletIPC::maxPayloadBytes + 1, 'x'));
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::string(BrimletIPC::maxPayloadBytes, 'y'));
    const auto& got = recorder.waitFor(1);
    recorder.settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].object->front(), 'y');
}

}  // namespace
}  // namespace brimlet
