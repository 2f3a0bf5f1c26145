#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/RepeatingTimer.h"
#include "core/storage/Date.h"
#include "platform/MediaPlayers.h"

namespace brimlet {

class ArtworkLoader;
class Preferences;

// What plays on the desktop, from any MPRIS player or, as the preference
// mediaSource says, from the named players only, with the transport
// commands for the player that supplied it. Polls every 1.5 s (the position
// is not signalled) and refreshes at once when a player signals a change.
// Main thread only.
class NowPlayingService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<Date()>;
    // The named players, asked in this order.
    struct NamedPlayer {
        const char* name;          // "Spotify"
        const char* desktopEntry;  // "spotify"
        const char* busName;       // "org.mpris.MediaPlayer2.spotify"
    };
    static const std::vector<NamedPlayer>& namedPlayers();

    NowPlayingService(Preferences& prefs, MediaPlayers& players, Clock clock = {});
    ~NowPlayingService() override;

    void start();
    void refresh();
    // Whether the players are read again every 1.5 s: while a player is shown,
    // or always where the players do not report their changes.
    bool isPolling() const { return poller_.isRunning(); }

    const std::string& title() const { return title_; }
    const std::string& artist() const { return artist_; }
    const std::string& album() const { return album_; }
    const QImage& artwork() const { return artwork_; }
    QColor artworkColor() const { return artworkColor_; }
    bool isPlaying() const { return isPlaying_; }
    double duration() const { return duration_; }
    // The player's desktop-file id, when known ("spotify").
    const std::optional<std::string>& desktopEntry() const { return desktopEntry_; }
    // The bus name of the player that supplied the state; empty when idle.
    const std::string& playerBusName() const { return source_; }
    // Always false here: players need no permission to be asked.
    bool automationDenied() const { return false; }

    // Extrapolated elapsed seconds at `date`, in 0 … duration.
    double elapsed(Date date) const;
    Date now() const;

    void seek(double seconds);
    void previousTrack();
    void togglePlayPause();
    void nextTrack();
    void openSourceApp();
    void launch(const std::string& desktopEntry);
    bool isInstalled(const std::string& desktopEntry) const;

    // Publishes a track state (also the snapshot renderer's sample track).
    void apply(const std::string& title, const std::string& artist, const std::string& album, double duration,
               double elapsed, bool playing, double rate);
    void setArtwork(const QImage& image);

    // The player to show: the current one while it plays, else the first
    // playing, else the current one paused, else the last paused. Nothing when
    // none plays or is paused with a title.
    static std::optional<size_t> choosePlayer(const std::vector<MediaPlayerSnapshot>& players,
                                              const std::string& current);
    // The named players' choice: the first playing, else the first paused.
    static std::optional<size_t> chooseNamedPlayer(const std::vector<MediaPlayerSnapshot>& players);

    // Called with (title, artist) when a new track starts playing.
    std::function<void(const std::string&, const std::string&)> onTrackChange;

Q_SIGNALS:
    // Any published property changed.
    void changed();
    void artworkChanged();

private:
    void handleSnapshot(const MediaPlayerSnapshot& snapshot);
    void refreshNamed();
    void loadArtwork(const MediaPlayerSnapshot& snapshot);
    void clear();
    void refreshSoon();
    void setAnchor(double elapsed);

    Preferences& prefs_;
    MediaPlayers& players_;
    Clock clock_;
    std::unique_ptr<ArtworkLoader> artworkLoader_;
    RepeatingTimer poller_;
    bool started_ = false;
    void followPlayers();

    std::string title_, artist_, album_;
    QImage artwork_;
    QColor artworkColor_ = Qt::white;
    bool isPlaying_ = false;
    double duration_ = 0;
    std::optional<std::string> desktopEntry_;

    std::string source_;  // bus name; empty: idle
    std::string trackID_;
    double elapsedAnchor_ = 0;
    Date anchorDate_;
    double rate_ = 1;
    std::string lastTrackKey_;
    std::string lastArtworkKey_;
    bool hasLoaded_ = false;
    uint64_t generation_ = 0;  // drops replies that a newer refresh overtook
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
