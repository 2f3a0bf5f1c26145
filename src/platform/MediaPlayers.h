#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/storage/Date.h"

namespace brimlet {

// One media player's state as it reported it.
struct MediaPlayerSnapshot {
    std::string busName;       // who answered ("org.mpris.MediaPlayer2.spotify")
    std::string desktopEntry;  // its application ("spotify"); may be empty
    bool isPlaying = false;
    bool isPaused = false;  // neither: stopped
    std::string title;
    std::vector<std::string> artists;
    std::string album;
    double duration = 0;  // seconds, finite and not negative
    double position = 0;  // seconds, finite and not negative
    Date positionTime;    // when the position was read
    double rate = 1;      // finite and not negative
    std::optional<std::string> artworkURL;
    std::string trackID;  // the object path SetPosition takes

    // The artists joined for one line of text.
    std::string artist() const;

    friend bool operator==(const MediaPlayerSnapshot&, const MediaPlayerSnapshot&) = default;
};

// The desktop's media players and their transport commands. Every call is
// asynchronous; nothing waits on a player, and no call ever starts one.
class MediaPlayers {
public:
    enum class Command { previous, playPause, next };
    // The players that answered, in the order asked, stopped ones included.
    using Reply = std::function<void(std::vector<MediaPlayerSnapshot>)>;

    virtual ~MediaPlayers() = default;

    // Reads every running player, or only those of `busNames` that are
    // running. A read asked for while one is in flight is answered by one
    // further read after it; the replies always arrive on the main thread.
    virtual void fetch(std::optional<std::vector<std::string>> busNames, Reply reply) = 0;
    virtual void command(const std::string& busName, Command command) = 0;
    virtual void setPosition(const std::string& busName, const std::string& trackID, double seconds) = 0;
    // Brings the player forward, else opens its application.
    virtual void raise(const std::string& busName, const std::string& desktopEntry) = 0;

    // Applications by desktop-file id ("spotify").
    virtual bool isInstalled(const std::string& desktopEntry) = 0;
    virtual void launch(const std::string& desktopEntry) = 0;

    // Called when a player signals a change (properties, seeks, players
    // coming and going); one handler, replaced by each call.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
    // Whether that handler hears every change, players coming included: then
    // nothing needs reading again while no player is shown.
    virtual bool reportsChanges() const { return false; }
};

inline std::string MediaPlayerSnapshot::artist() const {
    std::string joined;
    for (const auto& name : artists) {
        if (name.empty()) continue;
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    return joined;
}

}  // namespace brimlet
