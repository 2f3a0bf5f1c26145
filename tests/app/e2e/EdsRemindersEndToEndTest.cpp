// The built application syncing its tasks with Evolution Data Server's task
// lists, on a bus and in a home of the test's own, with EDS's own clients on
// the other side.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <thread>

#include "core/settings/DefaultsStore.h"
#include "core/storage/JSONValue.h"
#include "core/tasks/TaskItem.h"
#include "support/EdsSession.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

namespace fs = std::filesystem;

struct EdsRemindersApp : RunningAppFixture {
    std::optional<EdsSession> eds;

    void SetUp() override {
        RunningAppFixture::SetUp();
        if (IsSkipped()) return;
        eds.emplace(home.path());  // the application inherits its bus
        ASSERT_TRUE(eds->running()) << eds->failure();
        JSONDefaultsStore defaults(defaultsFile);
        defaults.set("remindersSync", JSONValue(true));
    }
    void TearDown() override {
        if (app) app->stop(SIGTERM);
    }
    void addOverMCP(const std::string& title) {
        std::string input =
            JSONValue::object({{"jsonrpc", "2.0"},
                               {"id", 1},
                               {"method", "tools/call"},
                               {"params", JSONValue::object({{"name", "add_task"},
                                                             {"arguments", JSONValue::object({{"title", title}})}})}})
                .jsonString() +
            "\n";
        auto result = runProcess(BRIMLET_EXECUTABLE, {"--mcp"}, input, env);
        ASSERT_EQ(result.status, 0) << result.err;
    }
    std::optional<TaskItem> task(const std::string& title) {
        for (const auto& t : store.loadTasks())
            if (t.title == title) return t;
        return std::nullopt;
    }
    std::string syncedListID() {
        auto value = JSONDefaultsStore(defaultsFile).object("reminders.calendarID");
        return value && value->asString() ? *value->asString() : "";
    }
};

TEST_F(EdsRemindersApp, TasksReachTheTaskListCompletionsComeBackAndAReadOnlyListStaysUntouched) {
    // A shared list with the sync's title that EDS will not write.
    fs::path fixed = home / "shared-list.ics";
    writeFile(fixed,
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VTODO\r\nUID:shared-1\r\n"
              "SUMMARY:Someone else's\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    std::string fixedBytes = readFile(fixed);
    ESource* shared = eds->addSource("BrimletBrimlet", E_SOURCE_EXTENSION_TASK_LIST, "#ffcc00", fixed);
    std::string sharedID = e_source_get_uid(shared);
    g_object_unref(shared);

    launch();
    addOverMCP("Buy stamps");
    // The application reloads, syncs into a list of its own in EDS and links the task.
    ASSERT_TRUE(
        waitUntil([&] { return task("Buy stamps") && task("Buy stamps")->reminderID; }, std::chrono::seconds(60)))
        << app->log();
    // The shared list may be tried first, until EDS says it is read-only;
    // the list adopted in the end is one the application made.
    ASSERT_TRUE(
        waitUntil([&] { return !syncedListID().empty() && syncedListID() != sharedID; }, std::chrono::seconds(30)));
    std::string listID = syncedListID();
    ECalClient* client = eds->connectTasks(listID);
    ASSERT_NE(client, nullptr);
    std::string uid = *task("Buy stamps")->reminderID;
    ICalComponent* todo = eds->fetch(client, uid);
    ASSERT_NE(todo, nullptr);
    EXPECT_STREQ(i_cal_component_get_summary(todo), "Buy stamps");

    // Ticked off in another EDS client a moment later: done here too.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    i_cal_component_set_status(todo, I_CAL_STATUS_COMPLETED);
    ICalTime* now = i_cal_time_new_current_with_zone(i_cal_timezone_get_utc_timezone());
    i_cal_component_take_property(todo, i_cal_property_new_completed(now));
    g_object_unref(now);
    ASSERT_TRUE(
        e_cal_client_modify_object_sync(client, todo, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    g_object_unref(todo);
    EXPECT_TRUE(waitUntil([&] { return task("Buy stamps") && task("Buy stamps")->isDone; }, std::chrono::seconds(30)))
        << app->log();

    EXPECT_EQ(readFile(fixed), fixedBytes);
    EXPECT_FALSE(task("Someone else's"));
    EXPECT_EQ(eds->taskLists("BrimletBrimlet").size(), 2u);
    g_object_unref(client);
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

TEST_F(EdsRemindersApp, SwitchingTheStoreInTheSettingsFileMovesTheSyncAtOnce) {
    JSONDefaultsStore(defaultsFile).set("calendars.source", JSONValue(std::string("vdir")));
    launch();
    addOverMCP("Buy stamps");
    ASSERT_TRUE(
        waitUntil([&] { return task("Buy stamps") && task("Buy stamps")->reminderID; }, std::chrono::seconds(60)))
        << app->log();
    EXPECT_TRUE(eds->taskLists("BrimletBrimlet").empty());
    EXPECT_TRUE(fs::exists(home / ".calendars"));

    // Edited while the application runs, once the runs the addition brought
    // are over: a run goes to EDS now, well before the sync's minute comes
    // round, and takes the task along.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    JSONDefaultsStore(defaultsFile).set("calendars.source", JSONValue(std::string("automatic")));
    ASSERT_TRUE(waitUntil([&] { return eds->taskLists("BrimletBrimlet").size() == 1; }, std::chrono::seconds(25)))
        << app->log();
    ECalClient* client = eds->connectTasks(eds->taskLists("BrimletBrimlet")[0]);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const auto& text : eds->todos(client))
                if (text.find("SUMMARY:Buy stamps") != std::string::npos) return true;
            return false;
        },
        std::chrono::seconds(30)));
    g_object_unref(client);
    EXPECT_EQ(app->stop(SIGTERM), 0);
}

}  // namespace
}  // namespace brimlet::test
