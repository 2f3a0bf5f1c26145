/*
 * Checks what the focus timer leaves behind: status snapshots, the session list, the engine's own
 * stored text, and the durations shown to people. Values go through a temporary directory or a
 * string and must come back equal, and the written JSON is also compared key by key because its
 * form is fixed. Unreadable input has to come back as nothing or as an empty list, never as a
 * half-filled record. The status and session files write dates as ISO text, whereas the engine's
 * stored text counts seconds from 2001.
 */
#include <gtest/gtest.h>

#include "core/focus/DurationFormatter.h"
#include "core/focus/FocusStatus.h"
#include "core/focus/FocusTimerEngine.h"
#include "core/settings/DefaultsStore.h"
#include "core/storage/BrimletDataStore.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

using test::TempDir;

// The quarter second is exact in binary and appears as .250Z in the files, so a lost fraction
// would be noticed.
const Date t0 = Date::fromSecondsSince1970(1'780'000'000.25);

TEST(FocusStatus, SnapshotOfAnIdleEngineIsAFullCountdownWithoutTarget) {
    FocusStatus status(FocusTimerEngine(), t0);
    EXPECT_EQ(status.phase, FocusTimerEngine::Phase::idle);
    EXPECT_EQ(status.mode, FocusMode::countdown);
    EXPECT_EQ(status.elapsed, 0);
    // An idle engine reports the full 1500 seconds as remaining even though it has no target.
    EXPECT_EQ(status.remaining, 1500);
    EXPECT_EQ(status.target, std::nullopt);
    EXPECT_EQ(status.updatedAt, t0);
    EXPECT_EQ(status.lastHandledCommandID, std::nullopt);
}

TEST(FocusStatus, SnapshotOfRunningTimers) {
    FocusTimerEngine countdown;
    countdown.start(FocusMode::countdown, 600, "plan", t0);
    FocusStatus status(countdown, t0.adding(100), "ABC");
    EXPECT_EQ(status.elapsed, 100);
    // Derived from the target and the elapsed time: 600 - 100.
    EXPECT_EQ(status.remaining, 500);
    EXPECT_EQ(status.target, 600);
    EXPECT_EQ(status.label, "plan");
    EXPECT_EQ(status.lastHandledCommandID, "ABC");

    FocusTimerEngine stopwatch;
    // A stopwatch has no end, so the 0 passed as its target is reported as no target, and nothing
    // remains to be counted down.
    stopwatch.start(FocusMode::stopwatch, 0, std::nullopt, t0);
    FocusStatus watch(stopwatch, t0.adding(100));
    EXPECT_EQ(watch.remaining, std::nullopt);
    EXPECT_EQ(watch.target, std::nullopt);
}

TEST(FocusDataFiles, StatusFileHasTheDocumentedKeys) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 1500, "a/b", t0);
    ASSERT_TRUE(store.saveFocusStatus(FocusStatus(engine, t0.adding(60), "ID-1")));
    auto json = JSONValue::parse(test::readFile(dir / "focus-status.json"));
    ASSERT_TRUE(json);
    // Comparing the whole object also catches an additional key. The time is t0 plus 60 seconds,
    // and remaining is 1500 - 60.
    EXPECT_EQ(*json, JSONValue::object({{"elapsed", 60},
                                        {"label", "a/b"},
                                        {"lastHandledCommandID", "ID-1"},
                                        {"mode", "countdown"},
                                        {"phase", "running"},
                                        {"remaining", 1440},
                                        {"target", 1500},
                                        {"updatedAt", "2026-05-28T20:27:40.250Z"}}));
    EXPECT_EQ(store.loadFocusStatus(), FocusStatus(engine, t0.adding(60), "ID-1"));
}

TEST(FocusDataFiles, StatusNeedsItsRequiredKeysAndKnownPhases) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    // With no file written yet, loading gives nothing instead of an idle status.
    EXPECT_EQ(store.loadFocusStatus(), std::nullopt);
    // In order: no text, no keys, no updatedAt, a phase that does not exist, and a number given as
    // text.
    const char* unreadable[] = {
        "",
        "{}",
        R"({"phase":"running","mode":"countdown","elapsed":1})",
        R"({"phase":"stopped","mode":"countdown","elapsed":1,"updatedAt":"2026-01-01T00:00:00Z"})",
        R"({"phase":"idle","mode":"countdown","elapsed":"1","updatedAt":"2026-01-01T00:00:00Z"})",
    };
    for (const char* text : unreadable) {
        test::writeFile(dir / "focus-status.json", text);
        EXPECT_EQ(store.loadFocusStatus(), std::nullopt) << text;
    }
    // Unknown keys are passed over, and remaining, target, label and lastHandledCommandID may be
    // absent.
    test::writeFile(
        dir / "focus-status.json",
        R"({"phase":"paused","mode":"stopwatch","elapsed":12.5,"updatedAt":"2026-01-01T00:00:00Z","extra":1})");
    auto status = store.loadFocusStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->phase, FocusTimerEngine::Phase::paused);
    EXPECT_EQ(status->elapsed, 12.5);
}

TEST(FocusDataFiles, SessionsRoundTripInOrderAndOneBadObjectSpoilsTheFile) {
    TempDir dir;
    BrimletDataStore store{JSONFileStore(dir.path())};
    EXPECT_TRUE(store.loadFocusSessions().empty());
    FocusSession first{.id = "0F8FAD5B-D9CB-469F-A165-70867728950E",
                       .startedAt = t0,
                       .endedAt = t0.adding(1500),
                       .duration = 1500,
                       .mode = FocusMode::countdown,
                       .label = "deep work",
                       .completed = true};
    // label and completed are left at their defaults to show how these are written: completed
    // appears as false, and label gets no key at all.
    FocusSession second{.id = "7C9E6679-7425-40DE-944B-E07FC1F90AE7",
                        .startedAt = t0.adding(2000),
                        .endedAt = t0.adding(2100),
                        .duration = 100,
                        .mode = FocusMode::stopwatch};
    ASSERT_TRUE(store.saveFocusSessions({first}));
    // Appending must keep what is already in the file and add the new session at the end.
    ASSERT_TRUE(store.appendFocusSession(second));
    EXPECT_EQ(store.loadFocusSessions(), (std::vector<FocusSession>{first, second}));

    auto json = JSONValue::parse(test::readFile(dir / "focus-sessions.json"));
    ASSERT_TRUE(json && json->asArray());
    EXPECT_EQ((*json->asArray())[1].jsonString(), JSONValue::object({{"completed", false},
                                                                     {"duration", 100},
                                                                     {"endedAt", "2026-05-28T21:01:40.250Z"},
                                                                     {"id", "7C9E6679-7425-40DE-944B-E07FC1F90AE7"},
                                                                     {"mode", "stopwatch"},
                                                                     {"startedAt", "2026-05-28T21:00:00.250Z"}})
                                                      .jsonString());

    // The id is stored in lower case here and must come back in upper case, so ids that differ
    // only in case compare equal after loading.
    test::writeFile(
        dir / "focus-sessions.json",
        R"([{"completed":true,"duration":60,"endedAt":"2026-01-01T00:01:00Z","id":"0f8fad5b-d9cb-469f-a165-70867728950e","mode":"countdown","startedAt":"2026-01-01T00:00:00Z"}])");
    ASSERT_EQ(store.loadFocusSessions().size(), 1u);
    EXPECT_EQ(store.loadFocusSessions()[0].id, "0F8FAD5B-D9CB-469F-A165-70867728950E");

    // An id that is not a UUID, a missing mode, and an object where the list should be. Each makes
    // the load return an empty list.
    const char* spoilt[] = {
        R"([{"completed":true,"duration":60,"endedAt":"2026-01-01T00:01:00Z","id":"not-a-uuid","mode":"countdown","startedAt":"2026-01-01T00:00:00Z"}])",
        R"([{"completed":true,"duration":60,"endedAt":"2026-01-01T00:01:00Z","id":"0F8FAD5B-D9CB-469F-A165-70867728950E","startedAt":"2026-01-01T00:00:00Z"}])",
        R"({"sessions":[]})",
    };
    for (const char* text : spoilt) {
        test::writeFile(dir / "focus-sessions.json", text);
        EXPECT_TRUE(store.loadFocusSessions().empty()) << text;
    }
}

TEST(FocusTimerEngineStorage, EngineKeepsDatesAsSecondsSince2001) {
    FocusTimerEngine engine;
    engine.start(FocusMode::countdown, 900, "write", Date::fromSecondsSinceReferenceDate(800000000.5));
    // The pause closes the first segment: 100 seconds go into accumulated. The resume opens a new
    // segment at 800000200.75, so the 100.25 seconds of pause are not counted, while startedAt
    // keeps the original start.
    engine.pause(Date::fromSecondsSinceReferenceDate(800000100.5));
    engine.resume(Date::fromSecondsSinceReferenceDate(800000200.75));
    std::string text = engine.storedText();
    // The text must be compact. The label has no space in it, so any space found would come from
    // the formatting.
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    auto json = JSONValue::parse(text);
    ASSERT_TRUE(json);
    EXPECT_EQ(*json, JSONValue::object({{"accumulated", 100},
                                        {"label", "write"},
                                        {"mode", "countdown"},
                                        {"phase", "running"},
                                        {"segmentStart", 800000200.75},
                                        {"startedAt", 800000000.5},
                                        {"target", 900}}));
    EXPECT_EQ(FocusTimerEngine::fromStoredText(text), engine);
    // An engine that was never started has to survive the round trip too, without any dates to
    // store.
    EXPECT_EQ(FocusTimerEngine::fromStoredText(FocusTimerEngine().storedText()), FocusTimerEngine());
}

TEST(FocusTimerEngineStorage, UnreadableStoredEnginesGiveNothing) {
    // Each text has a single defect: a missing phase or accumulated, an unknown mode, a wrong type
    // for target, startedAt or label, or a date too far away to represent. The last is not JSON at
    // all.
    const char* unreadable[] = {
        R"({"mode":"countdown","target":1500,"accumulated":0})",
        R"({"phase":"idle","mode":"countdown","target":1500})",
        R"({"phase":"running","mode":"sprint","target":1500,"accumulated":0})",
        R"({"phase":"running","mode":"countdown","target":"1500","accumulated":0})",
        R"({"phase":"running","mode":"countdown","target":1500,"accumulated":0,"startedAt":"2026-01-01"})",
        R"({"phase":"running","mode":"countdown","target":1500,"accumulated":0,"label":5})",
        R"({"phase":"running","mode":"countdown","target":1500,"accumulated":0,"startedAt":1e300})",
        "not json",
    };
    for (const char* text : unreadable) EXPECT_EQ(FocusTimerEngine::fromStoredText(text), std::nullopt) << text;
}

TEST(FocusTimerEngineStorage, DefaultsKeepTheCompactText) {
    TempDir dir;
    JSONDefaultsStore defaults(dir / "app.brimletbrimlet.json");
    EXPECT_EQ(FocusTimerEngine::load(defaults), std::nullopt);
    FocusTimerEngine engine;
    engine.start(FocusMode::stopwatch, 0, std::nullopt, t0);
    engine.save(defaults);
    auto stored = defaults.object("focus.engine");
    // The engine is kept as one string value, not as a nested object, so a reader has to parse it
    // a second time.
    ASSERT_TRUE(stored && stored->asString());
    EXPECT_EQ(*stored->asString(), engine.storedText());
    // A second store on the same path can only know the engine if save has already reached the
    // file.
    JSONDefaultsStore reopened(dir / "app.brimletbrimlet.json");
    EXPECT_EQ(FocusTimerEngine::load(reopened), engine);
}

TEST(DurationFormatter, ClockTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Fractions are cut, not rounded: 59.9 gives 0:59. Hours appear from 3600 seconds on, and only
    // then are minutes padded to two digits. 45296 is 12 * 3600 + 34 * 60 + 56. Hours do not wrap
    // into days, and negative input counts as zero.
    for (auto [seconds, text] :
         {Case{1500, "25:00"}, Case{245, "4:05"}, Case{0, "0:00"}, Case{59.9, "0:59"}, Case{3599, "59:59"},
          Case{3600, "1:00:00"}, Case{45296, "12:34:56"}, Case{-5, "0:00"}, Case{360000, "100:00:00"}})
        EXPECT_EQ(DurationFormatter::clock(seconds), text) << seconds;
}

TEST(DurationFormatter, ShortTexts) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds left over are dropped, so 59 gives 0m and 3599 gives 59m. Minutes are padded only
    // after an hour: 3900 is one hour and 5 minutes, written 1h 05m.
    for (auto [seconds, text] : {Case{0, "0m"}, Case{1500, "25m"}, Case{3900, "1h 05m"}, Case{59, "0m"},
                                 Case{3599, "59m"}, Case{3600, "1h 00m"}, Case{5400, "1h 30m"}, Case{-60, "0m"}})
        EXPECT_EQ(DurationFormatter::shortText(seconds), text) << seconds;
}

TEST(DurationFormatter, NonFiniteAndHugeInputsGiveSomeText) {
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so such values
    // must be dealt with before any cast. For the huge ones the exact text is left open, and only
    // its presence is checked.
    EXPECT_EQ(DurationFormatter::clock(std::nan("")), "0:00");
    EXPECT_EQ(DurationFormatter::shortText(-INFINITY), "0m");
    EXPECT_FALSE(DurationFormatter::clock(INFINITY).empty());
    EXPECT_FALSE(DurationFormatter::shortText(1e300).empty());
}

}  // namespace
}  // namespace brimlet
