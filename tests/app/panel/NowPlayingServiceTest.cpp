/*
 * Checks how player snapshots become the one track on show: first the choice among players and the
 * parsing of raw D-Bus properties as plain functions, then the service itself. In the service
 * tests a snapshot list goes into the fake players, a refresh fetches it, and the service picks a
 * player, updates its track and reports a change. Time comes from a clock field the tests move by
 * hand, so elapsed time can be compared with exact numbers. Commands and seeks are recorded by the
 * fake and read back from there.
 */
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QTest>
#include <cmath>
#include <limits>

#include "app/panel/NowPlayingService.h"
#include "core/settings/Preferences.h"
#include "fakes/MemoryDefaultsStore.h"
#include "platform/linux/MprisParser.h"
#include "support/PlatformFakes.h"

namespace brimlet::test {
namespace {

// A snapshot with neither flag set stands for a stopped player. The duration of 200 seconds and
// the track identifier are relied on by the tests of elapsed time and of seeking.
MediaPlayerSnapshot player(std::string bus, std::string title, bool playing, bool paused = false) {
    MediaPlayerSnapshot s;
    s.busName = std::move(bus);
    s.title = std::move(title);
    s.isPlaying = playing;
    s.isPaused = paused;
    s.artists = {"Artist"};
    s.duration = 200;
    s.trackID = "/track/1";
    return s;
}

TEST(NowPlayingChoice, TheCurrentPlayerKeepsTheStageWhilePlaying) {
    struct Case {
        const char* name;
        std::vector<MediaPlayerSnapshot> players;
        std::string current;
        // An index into the players of the same case, or empty when none deserves the stage.
        std::optional<size_t> chosen;
    };
    auto a = [](bool playing, bool paused = false) { return player("org.mpris.MediaPlayer2.a", "A", playing, paused); };
    auto b = [](bool playing, bool paused = false) { return player("org.mpris.MediaPlayer2.b", "B", playing, paused); };
    // A playing player beats a paused one, and the current name settles a tie. With both playing
    // and b current the answer is index 1; with a current but paused and b playing it is 1 again.
    std::vector<Case> cases{
        {"nothing runs", {}, "", std::nullopt},
        {"both play: the current one stays", {a(true), b(true)}, "org.mpris.MediaPlayer2.b", 1},
        {"both play, none current: the first", {a(true), b(true)}, "", 0},
        {"the current pauses while the other plays", {a(false, true), b(true)}, "org.mpris.MediaPlayer2.a", 1},
        {"all paused: the current one", {a(false, true), b(false, true)}, "org.mpris.MediaPlayer2.a", 0},
        {"all paused, none current: the last", {a(false, true), b(false, true)}, "", 1},
        {"stopped players count for nothing", {a(false), b(false)}, "org.mpris.MediaPlayer2.a", std::nullopt},
        {"a player without a title counts for nothing",
         {player("org.mpris.MediaPlayer2.c", "", true)},
         "",
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NowPlayingService::choosePlayer(c.players, c.current), c.chosen) << c.name;

    // The named players: the first playing, else the first paused.
    EXPECT_EQ(NowPlayingService::chooseNamedPlayer({a(false, true), b(true)}), 1u);
    // With both paused this takes the first, index 0, where choosePlayer without a current player
    // takes the last, index 1.
    EXPECT_EQ(NowPlayingService::chooseNamedPlayer({a(false, true), b(false, true)}), 0u);
    EXPECT_EQ(NowPlayingService::chooseNamedPlayer({a(false), b(false)}), std::nullopt);
}

// A web page's title of any size reaches the views bounded.
TEST(MprisParser, TextsAndListsOfAnySizeAreBounded) {
    QString huge(10'000'000, u'a');
    QStringList many(1000, QStringLiteral("Artist"));
    // An emoji (two units) across the cut is dropped whole.
    QString straddling = QString(MprisParser::textLimit - 1, u'b') + QStringLiteral("\U0001F600");
    QVariantMap metadata{{"xesam:title", huge},
                         {"xesam:album", straddling},
                         {"xesam:artist", many},
                         {"mpris:artUrl", QStringLiteral("data:image/png;base64,") + huge},
                         {"mpris:trackid", huge}};
    MediaPlayerSnapshot s = MprisParser::snapshot("org.mpris.MediaPlayer2.x", {{"Metadata", metadata}}, Date::now());
    EXPECT_EQ(s.title.size(), size_t(MprisParser::textLimit));
    // The text is one unit longer than the limit, and a plain cut there would keep the first half
    // of the emoji's surrogate pair. Dropping both halves leaves one unit less than the limit.
    EXPECT_EQ(s.album, std::string(MprisParser::textLimit - 1, 'b'));
    EXPECT_EQ(s.artists.size(), MprisParser::listLimit);
    // An address too long is dropped rather than shortened, as a cut data URL would no longer hold
    // the whole image.
    EXPECT_FALSE(s.artworkURL);
    EXPECT_LE(s.trackID.size(), size_t(MprisParser::textLimit));
}

TEST(MprisParser, MetadataIsReadFieldByField) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        QVariant length;
        double seconds;
    };
    // Microseconds of any of these numeric types are accepted and fractions are kept: 1'500'000
    // gives 1.5. Negative, not-a-number and infinite lengths give 0, and so does a string, even
    // one made of digits.
    for (const Case& c :
         {Case{QVariant::fromValue<qlonglong>(215'000'000), 215}, Case{QVariant::fromValue<qulonglong>(1'500'000), 1.5},
          Case{QVariant(90e6), 90}, Case{QVariant::fromValue<int>(2'000'000), 2},
          Case{QVariant::fromValue<qlonglong>(-5'000'000), 0}, Case{QVariant(std::nan("")), 0}, Case{QVariant(inf), 0},
          Case{QVariant(QStringLiteral("215000000")), 0}}) {
        EXPECT_EQ(MprisParser::seconds(c.length), c.seconds) << c.length.toString().toStdString();
    }

    // Titles with separators of any kind stay whole; the artists are a list.
    QVariantMap metadata{{"xesam:title", QStringLiteral("One |~| Two, \"Three\"\n<b>Four</b>")},
                         {"xesam:artist", QStringList{QStringLiteral("Ann, Jr."), QStringLiteral("Bob")}},
                         {"xesam:album", QStringLiteral("Album")},
                         {"mpris:length", QVariant::fromValue<qlonglong>(180'000'000)},
                         {"mpris:artUrl", QStringLiteral("file:///tmp/cover.png")},
                         {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/org/mpris/track/7"))}};
    QVariantMap properties{{"PlaybackStatus", QStringLiteral("Playing")},
                           {"Metadata", metadata},
                           {"Position", QVariant::fromValue<qlonglong>(42'000'000)},
                           {"Rate", 1.0}};
    // The moment of reading is passed in, and comes back as the time at which the position held.
    Date readAt = Date::fromSecondsSince1970(1'750'000'000);
    MediaPlayerSnapshot s = MprisParser::snapshot("org.mpris.MediaPlayer2.x", properties, readAt);
    EXPECT_TRUE(s.isPlaying);
    EXPECT_EQ(s.title, "One |~| Two, \"Three\"\n<b>Four</b>");
    EXPECT_EQ(s.artists, (std::vector<std::string>{"Ann, Jr.", "Bob"}));
    // The joined text can't be split again, since one name has a comma of its own; the list above
    // keeps the two artists apart.
    EXPECT_EQ(s.artist(), "Ann, Jr., Bob");
    EXPECT_EQ(s.album, "Album");
    EXPECT_EQ(s.duration, 180);
    EXPECT_EQ(s.position, 42);
    EXPECT_EQ(s.positionTime, readAt);
    EXPECT_EQ(s.artworkURL, "file:///tmp/cover.png");
    EXPECT_EQ(s.trackID, "/org/mpris/track/7");

    // Mistyped fields count as missing; a paused or stopped status is read as such.
    QVariantMap odd{{"PlaybackStatus", QStringLiteral("Paused")},
                    {"Metadata", QVariantMap{{"xesam:title", 12}, {"xesam:artist", QStringLiteral("Solo")}}},
                    {"Rate", std::nan("")}};
    // The title is the number 12, which a QVariant would readily convert to the text "12", so its
    // type has to be checked first. A lone string for the artists is accepted as a list of one,
    // and a rate that is not a number becomes 0.
    MediaPlayerSnapshot o = MprisParser::snapshot("b", odd, readAt);
    EXPECT_TRUE(o.isPaused);
    EXPECT_EQ(o.title, "");
    EXPECT_EQ(o.artists, (std::vector<std::string>{"Solo"}));
    EXPECT_EQ(o.rate, 0);
}

// The service over the fake players and a clock the test moves.
struct NowPlayingFixture : ::testing::Test {
    PlatformFakes fakes;
    FakeMediaPlayers players;
    Preferences prefs{std::make_shared<MemoryDefaultsStore>()};
    Date clock = Date::fromSecondsSince1970(1'750'000'000);
    // Declared after the settings, players and clock it works on, so that it is built after them
    // and destroyed before them. The lambda reads the clock field at each call, so a test moves
    // the service's time by assigning to it.
    NowPlayingService media{prefs, players, [this] { return clock; }};
    std::vector<std::pair<std::string, std::string>> trackChanges;

    NowPlayingFixture() {
        media.onTrackChange = [this](const std::string& t, const std::string& a) { trackChanges.emplace_back(t, a); };
    }
    // Stamps the snapshots with the present clock, as if read just now, and has the service fetch
    // them. The tests look at the outcome right after this returns, so it relies on the fake
    // answering within refresh, which holds unless replies are deferred.
    void report(std::vector<MediaPlayerSnapshot> list) {
        for (auto& p : list) p.positionTime = clock;
        players.players = std::move(list);
        media.refresh();
    }
};

TEST_F(NowPlayingFixture, PlayersThatReportTheirChangesAreReadAgainOnlyWhileOneIsShown) {
    // Whether an idle service polls hangs on this flag: with it nothing is polled until a track
    // shows, while the players without it further down are polled from the start.
    players.reportsEveryChange = true;
    media.start();
    EXPECT_FALSE(media.isPolling()) << "nothing plays: nothing wakes the idle application";
    players.players = {player("org.mpris.MediaPlayer2.a", "Song", true)};
    // Called by hand in place of a player's change signal. The new state may arrive on a later
    // turn of the event loop, so it is awaited.
    players.changeHandler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return media.title() == "Song"; }, 5000));
    EXPECT_TRUE(media.isPolling());
    players.players.clear();
    players.changeHandler();
    ASSERT_TRUE(QTest::qWaitFor([&] { return media.title().empty(); }, 5000));
    EXPECT_FALSE(media.isPolling());

    // Players that do not report their changes are polled throughout.
    FakeMediaPlayers silent;
    NowPlayingService polled{prefs, silent, [this] { return clock; }};
    polled.start();
    EXPECT_TRUE(polled.isPolling());
}

TEST_F(NowPlayingFixture, OnlyANewTrackThatPlaysAfterTheFirstStateRaisesATrackChange) {
    report({player("org.mpris.MediaPlayer2.a", "First", true)});
    EXPECT_TRUE(trackChanges.empty());  // the first state after launch
    report({player("org.mpris.MediaPlayer2.a", "Paused one", false, true)});
    EXPECT_TRUE(trackChanges.empty());  // a change while paused
    // The title was taken over while paused, so resuming it changes nothing but the playing state.
    report({player("org.mpris.MediaPlayer2.a", "Paused one", true)});
    EXPECT_TRUE(trackChanges.empty());  // no longer new when it resumes
    report({player("org.mpris.MediaPlayer2.a", "Second", true)});
    ASSERT_EQ(trackChanges.size(), 1u);
    EXPECT_EQ(trackChanges[0], (std::pair<std::string, std::string>{"Second", "Artist"}));

    // Two players playing at once never flip the stage on every poll.
    auto other = player("org.mpris.MediaPlayer2.b", "Other", true);
    // The other player comes first in the list, so a choice by order alone would take it and raise
    // a change. It is the preference for the current player that keeps "Second".
    for (int poll = 0; poll < 4; ++poll) report({other, player("org.mpris.MediaPlayer2.a", "Second", true)});
    EXPECT_EQ(trackChanges.size(), 1u);
    EXPECT_EQ(media.title(), "Second");

    // After everything stopped, the next playing track is new.
    report({});
    EXPECT_EQ(media.title(), "");
    // The empty report has cleared the track, so even the same title counts as new and the count
    // goes from 1 to 2.
    report({player("org.mpris.MediaPlayer2.a", "Second", true)});
    EXPECT_EQ(trackChanges.size(), 2u);
}

TEST_F(NowPlayingFixture, ElapsedTimeIsExtrapolatedAndBounded) {
    auto p = player("org.mpris.MediaPlayer2.a", "Song", true);
    p.position = 10;
    report({p});
    // The anchor is position 10 at the present clock. Five seconds on gives 15, a thousand would
    // give 1010 and stops at the duration of 200, and a hundred seconds back would give -90 and
    // stops at 0.
    EXPECT_DOUBLE_EQ(media.elapsed(clock), 10);
    EXPECT_DOUBLE_EQ(media.elapsed(clock.adding(5)), 15);
    EXPECT_DOUBLE_EQ(media.elapsed(clock.adding(1000)), 200);  // never past the end
    EXPECT_DOUBLE_EQ(media.elapsed(clock.adding(-100)), 0);

    // Within 1.5 s of the estimate the anchor stays; 2 s away it moves.
    clock = clock.adding(4);
    // Four seconds after the anchor at 10 the estimate is 14. A report of 14.5 is half a second
    // off and is ignored, so small jitter doesn't make the time jump; 16 is two seconds off and
    // becomes the new anchor.
    p.position = 14.5;
    report({p});
    EXPECT_DOUBLE_EQ(media.elapsed(clock), 14);
    p.position = 16;
    report({p});
    EXPECT_DOUBLE_EQ(media.elapsed(clock), 16);

    // A slow rate extrapolates at normal speed; no duration gives 0.
    p.rate = 0.5;
    report({p});
    // Two seconds from 16 at normal speed make 18; the reported rate of 0.5 would have given 17.
    EXPECT_DOUBLE_EQ(media.elapsed(clock.adding(2)), 18);
    media.apply("Stream", "", "", std::nan(""), INFINITY, true, std::nan(""));
    EXPECT_EQ(media.duration(), 0);
    EXPECT_EQ(media.elapsed(clock.adding(3)), 0);
}

TEST_F(NowPlayingFixture, CommandsGoToThePlayerThatSuppliedTheTrack) {
    report({player("org.mpris.MediaPlayer2.b", "Song", true)});
    media.nextTrack();
    media.previousTrack();
    media.togglePlayPause();
    // Just the service's own state is flipped. The fake still reports a playing track, which is
    // why the later refresh turns this back.
    EXPECT_FALSE(media.isPlaying());  // flipped at once, before the player answers
    // Seeks are held within the track: -5 goes out as 0, and 1e9 as the duration of 200. They are
    // recorded as positions, apart from the three commands.
    media.seek(-5);
    media.seek(1e9);
    ASSERT_EQ(players.commands.size(), 3u);
    EXPECT_EQ(players.commands[0],
              (std::pair<std::string, MediaPlayers::Command>{"org.mpris.MediaPlayer2.b", MediaPlayers::Command::next}));
    EXPECT_EQ(players.commands[2].second, MediaPlayers::Command::playPause);
    ASSERT_EQ(players.positions.size(), 2u);
    EXPECT_EQ(std::get<1>(players.positions[0]), "/track/1");
    EXPECT_EQ(std::get<2>(players.positions[0]), 0);
    EXPECT_EQ(std::get<2>(players.positions[1]), 200);
    // The refresh after a command shows the player's own state again.
    QTRY_VERIFY_WITH_TIMEOUT(media.isPlaying(), 10000);
}

TEST_F(NowPlayingFixture, TheNamedPlayersAreTheOnlyOnesAskedWhenChosen) {
    prefs.setMediaSource(MediaSource::scripting);
    // The player outside the two names is playing, and still must not become the track.
    report({player("org.mpris.MediaPlayer2.vlc", "Elsewhere", true)});
    ASSERT_TRUE(players.fetches.back());
    EXPECT_EQ(*players.fetches.back(),
              (std::vector<std::string>{"org.mpris.MediaPlayer2.spotify", "org.mpris.MediaPlayer2.GnomeMusic"}));
    EXPECT_EQ(media.title(), "");
    // Both are paused, and the first in the reply wins, as in chooseNamedPlayer. The general rule
    // would take the last and show "Spotify song".
    report({player("org.mpris.MediaPlayer2.GnomeMusic", "Music song", false, true),
            player("org.mpris.MediaPlayer2.spotify", "Spotify song", false, true)});
    EXPECT_EQ(media.title(), "Music song");
    EXPECT_FALSE(media.automationDenied());

    prefs.setMediaSource(MediaSource::mediaRemote);
    report({player("org.mpris.MediaPlayer2.vlc", "Elsewhere", true)});
    EXPECT_EQ(media.title(), "Elsewhere");
    report({});
    EXPECT_EQ(media.title(), "");
    // Back on the general source, the fetch carries no list of names, which asks for every player.
    EXPECT_EQ(players.fetches.back(), std::nullopt);
}

TEST_F(NowPlayingFixture, AReplyOvertakenByANewerRefreshIsDropped) {
    // Replies are held back in a pending list, so two reads can be under way at once and the test
    // decides which is answered first.
    players.deferReplies = true;
    players.players = {player("org.mpris.MediaPlayer2.a", "Old", true)};
    media.refresh();
    media.refresh();
    // Both reads answered in order: only the newer one counts, and it says nothing plays.
    auto first = std::move(players.pending[0].second);
    auto second = std::move(players.pending[1].second);
    players.pending.clear();
    // The newer read is answered first, with no players, and the older one after it with a playing
    // track. Were the late reply taken, the title would become "Old".
    second({});
    first({player("org.mpris.MediaPlayer2.a", "Old", true)});
    EXPECT_EQ(media.title(), "");
}

}  // namespace
}  // namespace brimlet::test
