/*
 * Picks one media player among those reported and keeps its track, cover and position for the
 * views to read. Changes and a poll lead to refresh, which fetches snapshots, chooses one and
 * passes it through handleSnapshot and apply, or clears the state. The position is not stored
 * continuously but as an anchor, a value with the moment it held, from which elapsed projects.
 * Callbacks check a shared alive flag, and fetches carry a generation number, so that late answers
 * change nothing.
 */
#include "app/panel/NowPlayingService.h"

#include <QTimer>
#include <cmath>

#include "app/kit/ArtworkTint.h"
#include "app/panel/ArtworkLoader.h"
#include "core/settings/Preferences.h"

namespace brimlet {

namespace {

constexpr double pollInterval = 1.5;
constexpr double pollTolerance = 0.3;
constexpr int refreshSoonMilliseconds = 350;

// NaN, infinities and negative values become 0, so that durations and positions can be compared
// and clamped without further checks.
double finite(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

// Stores the value and tells whether it differed, which lets callers signal real changes alone.
template <class T>
bool publish(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}

}  // namespace

const std::vector<NowPlayingService::NamedPlayer>& NowPlayingService::namedPlayers() {
    static const std::vector<NamedPlayer> players{
        {"Spotify", "spotify", "org.mpris.MediaPlayer2.spotify"},
        {"Music", "org.gnome.Music", "org.mpris.MediaPlayer2.GnomeMusic"},
    };
    return players;
}

// The anchor date is set through now(), which reads clock_, so clock_ must be declared ahead of
// anchorDate_ in the class.
NowPlayingService::NowPlayingService(Preferences& prefs, MediaPlayers& players, Clock clock)
    : prefs_(prefs),
      players_(players),
      clock_(std::move(clock)),
      artworkLoader_(std::make_unique<ArtworkLoader>()),
      anchorDate_(now()) {}

// The players outlive this object and may still hold its callbacks. Clearing the flag disarms
// those already handed out, and the empty handler stops further change notices.
NowPlayingService::~NowPlayingService() {
    *alive_ = false;
    players_.setChangeHandler({});
}

Date NowPlayingService::now() const {
    return clock_ ? clock_() : Date::now();
}

void NowPlayingService::start() {
    std::weak_ptr<bool> alive = alive_;
    players_.setChangeHandler([this, alive] {
        // A burst of signals becomes one read: the players coalesce reads.
        QTimer::singleShot(0, this, [this, alive] {
            if (auto living = alive.lock(); living && *living) refresh();
        });
    });
    // Set before followPlayers, which refuses to poll until the service has started.
    started_ = true;
    refresh();
    followPlayers();
}

// Call it whenever source_ changes. With change reports, polling runs just while a player is
// shown; without them it runs from the start, as nothing else would reveal a new player. A running
// poller is left alone so that its interval is not restarted.
void NowPlayingService::followPlayers() {
    // Nothing shown and every change reported: the idle application sleeps.
    bool needed = started_ && (!players_.reportsChanges() || !source_.empty());
    if (!needed) return poller_.stop();
    if (poller_.isRunning()) return;
    std::weak_ptr<bool> alive = alive_;
    poller_.start(pollInterval, pollTolerance, false, [this, alive] {
        if (auto living = alive.lock(); living && *living) refresh();
    });
}

// Order of preference: the current player if playing, the first one playing, the current one
// paused, the last one paused. With A paused, B playing and A current, B wins; once B pauses too,
// B stays because it is now current. Untitled or stopped players never qualify.
std::optional<size_t> NowPlayingService::choosePlayer(const std::vector<MediaPlayerSnapshot>& players,
                                                      const std::string& current) {
    std::optional<size_t> currentIndex, firstPlaying, lastPaused;
    for (size_t i = 0; i < players.size(); ++i) {
        const auto& player = players[i];
        if (player.title.empty() || (!player.isPlaying && !player.isPaused)) continue;
        if (player.busName == current) currentIndex = i;
        if (player.isPlaying && !firstPlaying) firstPlaying = i;
        if (player.isPaused) lastPaused = i;
    }
    if (currentIndex && players[*currentIndex].isPlaying) return currentIndex;
    if (firstPlaying) return firstPlaying;
    if (currentIndex) return currentIndex;
    return lastPaused;
}

// The first playing player wins over an earlier paused one. Titles are not looked at here;
// refreshNamed checks the chosen one.
std::optional<size_t> NowPlayingService::chooseNamedPlayer(const std::vector<MediaPlayerSnapshot>& players) {
    std::optional<size_t> firstPaused;
    for (size_t i = 0; i < players.size(); ++i) {
        if (players[i].isPlaying) return i;
        if (players[i].isPaused && !firstPaused) firstPaused = i;
    }
    return firstPaused;
}

void NowPlayingService::refresh() {
    MediaSource mode = prefs_.mediaSource();
    if (mode == MediaSource::scripting) return refreshNamed();
    // Each fetch takes a new number, and an answer whose number is no longer the latest is
    // dropped: if fetch 5 starts before 4 answers, 4 cannot overwrite the newer state.
    uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    players_.fetch(std::nullopt, [this, alive, generation, mode](std::vector<MediaPlayerSnapshot> players) {
        if (auto living = alive.lock(); !living || !*living || generation != generation_) return;
        // source_ is read when the answer arrives, so the preference for the current player
        // follows the latest state.
        auto chosen = choosePlayer(players, source_);
        if (chosen) return handleSnapshot(players[*chosen]);
        if (mode == MediaSource::automatic) return refreshNamed();
        clear();
    });
}

void NowPlayingService::refreshNamed() {
    // The setting is read again because it may have changed while the first fetch was under way.
    if (prefs_.mediaSource() == MediaSource::mediaRemote) return clear();
    std::vector<std::string> names;
    for (const auto& player : namedPlayers()) names.emplace_back(player.busName);
    uint64_t generation = ++generation_;
    std::weak_ptr<bool> alive = alive_;
    players_.fetch(std::move(names), [this, alive, generation](std::vector<MediaPlayerSnapshot> players) {
        if (auto living = alive.lock(); !living || !*living || generation != generation_) return;
        auto chosen = chooseNamedPlayer(players);
        // Both paths read the same players, so an empty answer here means
        // nothing plays anywhere: the state goes.
        if (!chosen || players[*chosen].title.empty()) return clear();
        handleSnapshot(players[*chosen]);
    });
}

// The source is stored before apply, so that handlers of its signal already see the right player.
// followPlayers comes last, when source_ is known to be set.
void NowPlayingService::handleSnapshot(const MediaPlayerSnapshot& s) {
    bool changedHere = publish(source_, s.busName);
    trackID_ = s.trackID;
    std::optional<std::string> entry = s.desktopEntry.empty() ? std::nullopt : std::optional(s.desktopEntry);
    changedHere = publish(desktopEntry_, entry) || changedHere;
    double elapsed = finite(s.position);
    double rate = finite(s.rate);
    // Brings an ageing position up to date: 60 s read 2 s ago at rate 1.5 becomes 63 s. The
    // maximum ignores a read time that lies ahead of the clock.
    if (s.isPlaying && rate > 0) elapsed += std::max(0.0, now().secondsSince(s.positionTime)) * rate;
    apply(s.title, s.artist(), s.album, s.duration, elapsed, s.isPlaying, std::max(1.0, rate));
    if (changedHere) Q_EMIT changed();
    loadArtwork(s);
    followPlayers();
}

void NowPlayingService::apply(const std::string& title, const std::string& artist, const std::string& album,
                              double duration, double elapsed, bool playing, double rate) {
    duration = finite(duration);
    elapsed = finite(elapsed);
    rate = std::isfinite(rate) && rate > 0 ? rate : 1.0;
    std::string key = title + "|" + artist;
    bool sameTrack = key == lastTrackKey_;
    bool changedHere = publish(title_, title);
    // publish stands left of the `||` on purpose: the other way round, an earlier change would
    // skip the call and leave the field stale.
    changedHere = publish(artist_, artist) || changedHere;
    changedHere = publish(album_, album) || changedHere;
    changedHere = publish(duration_, duration) || changedHere;
    changedHere = publish(isPlaying_, playing) || changedHere;
    rate_ = rate;
    // While a track plays, small differences are ignored so the shown time does not jitter at each
    // read. If the anchor predicts 62.0 and the player says 61.2, the anchor stays; at 70 it is
    // set anew. The prediction already uses the new duration, state and rate stored above.
    bool keepAnchor = sameTrack && playing && std::abs(this->elapsed(now()) - elapsed) <= 1.5;
    if (!keepAnchor) {
        // Compared before setAnchor overwrites the old value; a paused track read again at the
        // same place thus signals nothing.
        changedHere = changedHere || elapsed != elapsedAnchor_;
        setAnchor(elapsed);
        if (!sameTrack) {
            lastTrackKey_ = key;
            // The first snapshot is not announced, as that track was there before the service
            // looked. A track first seen paused has its key stored too, so starting it later is no
            // track change.
            if (playing && hasLoaded_ && !title.empty() && onTrackChange) onTrackChange(title, artist);
        }
    }
    hasLoaded_ = true;
    if (changedHere) Q_EMIT changed();
}

// Value and moment must be set together; elapsed adds the time since the one to the other.
void NowPlayingService::setAnchor(double elapsed) {
    elapsedAnchor_ = elapsed;
    anchorDate_ = now();
}

// The key stops each poll from loading the same cover again. Until a new cover arrives the
// previous one stays, while a track without a cover address drops it at once.
void NowPlayingService::loadArtwork(const MediaPlayerSnapshot& snapshot) {
    std::string key = snapshot.busName + "|" + snapshot.title + "|" + snapshot.album;
    if (key == lastArtworkKey_) return;
    lastArtworkKey_ = key;
    if (!snapshot.artworkURL) {
        artworkLoader_->cancel();
        return setArtwork({});
    }
    std::weak_ptr<bool> alive = alive_;
    artworkLoader_->load(*snapshot.artworkURL, [this, alive, key](QImage image) {
        // A cover that arrives after the track has changed no longer matches the key and is
        // discarded.
        if (auto living = alive.lock(); !living || !*living || key != lastArtworkKey_) return;
        setArtwork(image);
    });
}

void NowPlayingService::setArtwork(const QImage& image) {
    artwork_ = image;
    // Kept in full colour: a two-colour or indexed cover scaled in its own
    // format (for the closed shape, the peeks) shows as noise.
    if (!artwork_.isNull() && artwork_.format() != QImage::Format_ARGB32_Premultiplied)
        artwork_.convertTo(QImage::Format_ARGB32_Premultiplied);
    artworkColor_ = vibrantAverageColor(image).value_or(QColor(Qt::white));
    Q_EMIT artworkChanged();
    Q_EMIT changed();
}

// Anchor 60 s, 4 s later at rate 1.5, gives 66 s, or 64 s if the track ends there. Paused, the
// anchor itself is the answer, and without a duration it is 0.
double NowPlayingService::elapsed(Date date) const {
    if (duration_ <= 0) return 0;
    double value = elapsedAnchor_;
    if (isPlaying_) value += date.secondsSince(anchorDate_) * rate_;
    if (!std::isfinite(value)) return 0;
    return std::min(duration_, std::max(value, 0.0));
}

// The anchor moves at once so the timeline follows without waiting for the player, and the refresh
// soon after checks it. duration_ is never negative, which the clamp requires; with none, the
// target is 0.
void NowPlayingService::seek(double seconds) {
    double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration_) : 0;
    if (!source_.empty()) players_.setPosition(source_, trackID_, target);
    setAnchor(target);
    Q_EMIT changed();
    refreshSoon();
}

void NowPlayingService::previousTrack() {
    if (!source_.empty()) players_.command(source_, MediaPlayers::Command::previous);
    refreshSoon();
}

void NowPlayingService::nextTrack() {
    if (!source_.empty()) players_.command(source_, MediaPlayers::Command::next);
    refreshSoon();
}

void NowPlayingService::togglePlayPause() {
    if (!source_.empty()) players_.command(source_, MediaPlayers::Command::playPause);
    // Must precede the flip, since elapsed depends on isPlaying_. Pausing freezes the position
    // reached; resuming restarts the count from now, as otherwise a 60 s pause would be added to
    // the position.
    setAnchor(elapsed(now()));
    isPlaying_ = !isPlaying_;
    Q_EMIT changed();
    refreshSoon();
}

void NowPlayingService::openSourceApp() {
    if (source_.empty() && !desktopEntry_) return;
    players_.raise(source_, desktopEntry_.value_or(""));
}

void NowPlayingService::launch(const std::string& desktopEntry) {
    players_.launch(desktopEntry);
}

bool NowPlayingService::isInstalled(const std::string& desktopEntry) const {
    return players_.isInstalled(desktopEntry);
}

// Leaves the player 350 ms to act on a command before it is read. Calls in quick succession each
// set a timer, and the generation number sorts out their answers.
void NowPlayingService::refreshSoon() {
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(refreshSoonMilliseconds, this, [this, alive] {
        if (auto living = alive.lock(); living && *living) refresh();
    });
}

void NowPlayingService::clear() {
    // An already empty state returns without signals, so repeated empty polls cause no repaints.
    if (source_.empty() && title_.empty()) return;
    source_.clear();
    trackID_.clear();
    title_.clear();
    artist_.clear();
    album_.clear();
    duration_ = 0;
    isPlaying_ = false;
    desktopEntry_.reset();
    // Forgetting both keys makes the same track count as new when it returns, so that its cover is
    // loaded again; hasLoaded_ stays set, so it is announced as well.
    lastTrackKey_.clear();
    lastArtworkKey_.clear();
    artworkLoader_->cancel();
    artwork_ = QImage();
    artworkColor_ = Qt::white;
    // With source_ now empty this stops the poll if the players report their changes. The signals
    // follow once all fields are reset, so no handler sees half a track.
    followPlayers();
    Q_EMIT artworkChanged();
    Q_EMIT changed();
}

}  // namespace brimlet
