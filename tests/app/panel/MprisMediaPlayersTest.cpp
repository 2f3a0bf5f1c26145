/*
 * Drives the MPRIS client over a private session bus, so names, calls and replies cross a real
 * D-Bus connection instead of a stub. The fixture starts the bus and the client; a test then
 * registers fake players at the bus address, sets their fields and reads them through a helper
 * that turns the reply callback into a return value. Since client and fakes run on the test's
 * event loop, results are awaited with timeouts, while fixed waits serve to show that something
 * did not happen.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QTest>
#include <optional>

#include "platform/linux/MprisMediaPlayers.h"
#include "support/FakeMprisPlayer.h"
#include "support/TestSupport.h"

namespace brimlet::test {
namespace {

// The real MPRIS backend against players of the test's own on a bus of its
// own, which could activate a "spotify" that would leave a mark if started.
struct MprisFixture : ::testing::Test {
    // Declared first and so destroyed last: the bus gets this directory's path and goes away
    // before it does.
    TempDir services;
    std::filesystem::path marker = services / "spotify-was-started";
    std::optional<PrivateSessionBus> bus;
    std::optional<MprisMediaPlayers> players;
    QString connection = QStringLiteral("mpris-client");

    // The service file is written before the bus starts on that directory, so the name can be
    // activated from the start. Its command merely touches the marker and claims no bus name.
    void SetUp() override {
        writeFile(
            services / "org.mpris.MediaPlayer2.spotify.service",
            "[D-BUS Service]\nName=org.mpris.MediaPlayer2.spotify\nExec=/usr/bin/touch " + marker.string() + "\n");
        bus.emplace("BRIMLET_TEST_MPRIS_BUS", services.path());
        // The skip returns from here with the client still empty. TearDown runs all the same, and
        // resetting an empty optional does nothing.
        if (!bus->running()) GTEST_SKIP() << "no dbus-daemon";
        players.emplace(QDBusConnection::connectToBus(QString::fromStdString(bus->address()), connection));
    }
    // The client goes before the connection it uses. Qt keeps a named connection until it is
    // disconnected by name; left open, the next test's connectToBus with the same name would get
    // this one, tied to a bus already gone.
    void TearDown() override {
        players.reset();
        QDBusConnection::disconnectFromBus(connection);
    }
    QString address() const { return QString::fromStdString(bus->address()); }

    // Without names every player is asked for, with a list just those. Runs the event loop until
    // the callback has filled the result; an empty optional means that no reply came within 10
    // seconds.
    std::optional<std::vector<MediaPlayerSnapshot>> fetch(std::optional<std::vector<std::string>> names = {}) {
        std::optional<std::vector<MediaPlayerSnapshot>> result;
        players->fetch(std::move(names), [&](std::vector<MediaPlayerSnapshot> s) { result = std::move(s); });
        // The macro leaves its function with a bare return on failure, which a function with a
        // return value can't hold, hence the lambda called on the spot.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000); }();
        return result;
    }
};

TEST_F(MprisFixture, EveryRunningPlayerIsReadWithItsTypedMetadata) {
    FakeMprisPlayer a(QStringLiteral("alpha"), address());
    FakeMprisPlayer b(QStringLiteral("beta"), address());
    ASSERT_TRUE(a.isRegistered() && b.isRegistered());
    a.setTrack(QStringLiteral("Song, with | odd ~ chars"), {QStringLiteral("One"), QStringLiteral("Two")},
               QStringLiteral("Album"), 0, QStringLiteral("https://example.invalid/a.png"));
    // Lengths and positions are in microseconds and are read as seconds: 183'000'000 gives 183.
    // This one travels as an unsigned integer, the one of the other player as a double.
    a.metadata.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qulonglong>(183'000'000));
    a.position = 61'000'000;
    a.desktopEntry = QStringLiteral("alpha-player");
    b.playbackStatus = QStringLiteral("Paused");
    b.setTrack(QStringLiteral("Other"), {QStringLiteral("Three")}, QString(), 0);
    b.metadata.insert(QStringLiteral("mpris:length"), 5e6);

    auto snapshots = fetch();
    ASSERT_TRUE(snapshots);
    ASSERT_EQ(snapshots->size(), 2u);
    // The order of the reply is not relied on: one player is found by its bus name, and comparing
    // addresses yields the other.
    auto& first = snapshots->at(0).busName == "org.mpris.MediaPlayer2.alpha" ? snapshots->at(0) : snapshots->at(1);
    auto& second = &first == &snapshots->at(0) ? snapshots->at(1) : snapshots->at(0);
    EXPECT_TRUE(first.isPlaying);
    EXPECT_EQ(first.title, "Song, with | odd ~ chars");
    EXPECT_EQ(first.artists, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(first.duration, 183);
    EXPECT_EQ(first.position, 61);
    EXPECT_EQ(first.artworkURL, "https://example.invalid/a.png");
    EXPECT_EQ(first.trackID, "/org/mpris/track/1");
    EXPECT_EQ(first.desktopEntry, "alpha-player");
    EXPECT_TRUE(second.isPaused);
    EXPECT_EQ(second.duration, 5);
}

// A player that sends its metadata or its artists as another D-Bus type is
// read with those fields missing, not followed into a crash (QtDBus reads an
// argument as the type it is asked for); a desktop entry longer than a file
// name names none.
TEST_F(MprisFixture, FieldsOfAnotherDBusTypeAreReadAsMissing) {
    // QtDBus can marshal these two container types only once they are registered, so this comes
    // before a fake sends them.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<QList<int>>();
    FakeMprisPlayer a(QStringLiteral("alpha"), address());
    FakeMprisPlayer b(QStringLiteral("beta"), address());
    ASSERT_TRUE(a.isRegistered() && b.isRegistered());
    a.metadataAs = QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("xesam:title"), QStringLiteral("Song")}});
    a.desktopEntry = QString(300, u'x');
    b.setTrack(QStringLiteral("Other"), {}, QStringLiteral("Album"), 5'000'000);
    // Just the artists have the wrong type here; title, album and length from the same map must
    // still be read.
    b.metadata.insert(QStringLiteral("xesam:artist"), QVariant::fromValue(QList<int>{1, 2}));
    b.desktopEntry = QStringLiteral("beta-player");

    auto snapshots = fetch();
    ASSERT_TRUE(snapshots);
    ASSERT_EQ(snapshots->size(), 2u);
    auto& alpha = snapshots->at(0).busName == "org.mpris.MediaPlayer2.alpha" ? snapshots->at(0) : snapshots->at(1);
    auto& beta = &alpha == &snapshots->at(0) ? snapshots->at(1) : snapshots->at(0);
    EXPECT_TRUE(alpha.isPlaying);
    EXPECT_EQ(alpha.title, "");
    EXPECT_EQ(alpha.desktopEntry, "");
    EXPECT_EQ(beta.title, "Other");
    EXPECT_TRUE(beta.artists.empty());
    EXPECT_EQ(beta.album, "Album");
    EXPECT_EQ(beta.duration, 5);
    EXPECT_EQ(beta.desktopEntry, "beta-player");
}

TEST_F(MprisFixture, CommandsAndSeeksReachThePlayer) {
    FakeMprisPlayer a(QStringLiteral("alpha"), address());
    a.setTrack(QStringLiteral("Song"), {}, {}, 200'000'000);
    fetch();
    players->command("org.mpris.MediaPlayer2.alpha", MediaPlayers::Command::next);
    // Waiting for each call before sending the next keeps the recorded order fixed. The position
    // goes out in microseconds: 42.5 seconds become 42500000.
    QTRY_COMPARE_WITH_TIMEOUT(a.calls.size(), qsizetype(1), 10000);
    players->setPosition("org.mpris.MediaPlayer2.alpha", "/org/mpris/track/1", 42.5);
    QTRY_COMPARE_WITH_TIMEOUT(a.calls.size(), qsizetype(2), 10000);
    players->raise("org.mpris.MediaPlayer2.alpha", "");
    QTRY_COMPARE_WITH_TIMEOUT(a.calls.size(), qsizetype(3), 10000);
    EXPECT_EQ(a.calls, (QStringList{QStringLiteral("Next"), QStringLiteral("SetPosition /org/mpris/track/1 42500000"),
                                    QStringLiteral("Raise")}));

    bool changed = false;
    players->setChangeHandler([&] { changed = true; });
    QTest::qWait(100);  // the match rules are in place
    a.announce();
    QTRY_VERIFY_WITH_TIMEOUT(changed, 10000);
}

TEST_F(MprisFixture, AHungPlayerDelaysNothingAndGetsNoPileOfCommands) {
    FakeMprisPlayer hung(QStringLiteral("hung"), address());
    FakeMprisPlayer fine(QStringLiteral("fine"), address());
    fine.setTrack(QStringLiteral("Fine"), {}, {}, 1'000'000);
    fetch();  // learns the names
    // Set after the first read, so the client knows the name of a player that no longer answers.
    hung.hang = true;
    QElapsedTimer clock;
    clock.start();
    auto snapshots = fetch();
    ASSERT_TRUE(snapshots);
    // The hung player is left out of the result, not returned with empty fields.
    ASSERT_EQ(snapshots->size(), 1u);
    EXPECT_EQ(snapshots->at(0).title, "Fine");

    for (int i = 0; i < 20; ++i) players->command("org.mpris.MediaPlayer2.hung", MediaPlayers::Command::next);
    QTest::qWait(300);
    EXPECT_EQ(hung.calls.size(), 1);  // one in flight, the rest coalesced into one waiting
    QTRY_COMPARE_WITH_TIMEOUT(hung.calls.size(), qsizetype(2), 10000);
    // Outlasts the timeout of the second call. Were more of the twenty commands queued, the end of
    // that call would release a third one by now.
    QTest::qWait(MprisMediaPlayers::callTimeoutMilliseconds + 500);
    EXPECT_EQ(hung.calls.size(), 2);
}

TEST_F(MprisFixture, NoCallEverStartsAPlayerThatIsNotRunning) {
    auto named = fetch(std::vector<std::string>{"org.mpris.MediaPlayer2.spotify"});
    ASSERT_TRUE(named);
    EXPECT_TRUE(named->empty());
    players->command("org.mpris.MediaPlayer2.spotify", MediaPlayers::Command::playPause);
    players->setPosition("org.mpris.MediaPlayer2.spotify", "/org/mpris/track/1", 3);
    players->raise("org.mpris.MediaPlayer2.spotify", "");
    // Nothing can be awaited for an event that must not happen, so an activation gets a fixed time
    // in which to leave its mark.
    QTest::qWait(1500);
    EXPECT_FALSE(std::filesystem::exists(marker));

    // The .service file works: activating on purpose leaves the mark.
    QDBusMessage ping =
        QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.spotify"), QStringLiteral("/"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Without this counter-check a service file the bus ignored would pass the test too. The call
    // itself gets no answer from touch; just the marker counts.
    QDBusConnection(connection).asyncCall(ping, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker), 10000);
}

}  // namespace
}  // namespace brimlet::test
