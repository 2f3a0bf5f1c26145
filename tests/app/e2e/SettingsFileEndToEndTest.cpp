// The settings file is the user's too: an edit made by hand while the
// application runs stays when the application writes its own changes.
#include <gtest/gtest.h>
#include <signal.h>

#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/JSONValue.h"
#include "core/storage/JSONWriter.h"
#include "support/RunningAppFixture.h"

namespace brimlet::test {
namespace {

TEST_F(RunningAppFixture, AHandEditWhileRunningStaysWhenTheApplicationWrites) {
    launch();
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(defaultsFile); })) << app->log();
    // The edit a user makes in a text editor: one value changed in place.
    auto json = JSONValue::parse(readFile(defaultsFile));
    ASSERT_TRUE(json && json->asObject());
    JSONValue::Object values = *json->asObject();
    values.insert_or_assign("closeDelay", JSONValue(1.5));
    writeFile(defaultsFile, *JSONWriter::write(JSONValue(values), {.pretty = true, .escapeSlashes = false}));

    // Then the application writes a change of its own.
    ASSERT_EQ(cli({"--focus", "5"}).status, 0);
    ASSERT_TRUE(waitUntil([&] {
        JSONDefaultsStore defaults(defaultsFile);
        auto engine = FocusTimerEngine::load(defaults);
        return engine && engine->phase == FocusTimerEngine::Phase::running;
    })) << app->log();
    EXPECT_EQ(JSONDefaultsStore(defaultsFile).object("closeDelay"), JSONValue(1.5));
    EXPECT_EQ(app->stop(SIGTERM), 0);
    EXPECT_EQ(JSONDefaultsStore(defaultsFile).object("closeDelay"), JSONValue(1.5)) << "nor at quit";
}

}  // namespace
}  // namespace brimlet::test
