/*
 * Plays named system sounds as events of the desktop's sound theme, with a beep as the way out. A
 * name is first mapped to a theme event, then handed to a libcanberra context that is created on
 * the first such sound and kept until destruction. An unmapped name, a context that cannot be set
 * up or a refused play all end in the beep.
 */
#include "platform/linux/FreedesktopSoundPlayer.h"

#include <canberra.h>
#include <QApplication>
#include <array>
#include <utility>

#include "platform/SystemLog.h"

namespace brimlet {

FreedesktopSoundPlayer::FreedesktopSoundPlayer(std::string driver, std::function<void()> beep)
    : driver_(std::move(driver)), beep_(std::move(beep)) {}

FreedesktopSoundPlayer::~FreedesktopSoundPlayer() {
    if (context_) ca_context_destroy(context_);
}

std::optional<std::string_view> FreedesktopSoundPlayer::themeSoundID(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kNames = {
        {{"Glass", "complete"}, {"Ping", "message-new-instant"}, {"Basso", "dialog-warning"}, {"Pop", "bell"}}};
    for (auto [system, theme] : kNames)
        if (system == name) return theme;
    return std::nullopt;
}

bool FreedesktopSoundPlayer::playEvent(std::string_view themeID) {
    // Setup is tried once: after a failure the flag keeps later sounds from repeating it and
    // logging again.
    if (!context_ && !contextFailed_) {
        int result = ca_context_create(&context_);
        if (result == CA_SUCCESS && !driver_.empty()) result = ca_context_set_driver(context_, driver_.c_str());
        if (result == CA_SUCCESS)
            result = ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "BrimletBrimlet",
                                             CA_PROP_APPLICATION_ID, "app.brimletbrimlet", nullptr);
        if (result != CA_SUCCESS) {
            SystemLog::write(std::string("BrimletBrimlet: event sounds are unavailable: ") + ca_strerror(result));
            if (context_) ca_context_destroy(context_);
            // The context may exist although a later step failed, so it is destroyed and nulled;
            // the destructor must not free it twice.
            context_ = nullptr;
            contextFailed_ = true;
        }
    }
    if (!context_) return false;
    // The view need not end in a null character, which libcanberra's C strings require.
    std::string id(themeID);
    int result = ca_context_play(context_, 0, CA_PROP_EVENT_ID, id.c_str(), CA_PROP_MEDIA_ROLE, "event", nullptr);
    if (result != CA_SUCCESS) {
        SystemLog::write("BrimletBrimlet: the sound \"" + id + "\" could not be played: " + ca_strerror(result));
        return false;
    }
    return true;
}

void FreedesktopSoundPlayer::play(const std::string& name) {
    auto themeID = themeSoundID(name);
    if (!themeID || !playEvent(*themeID)) beep();
}

void FreedesktopSoundPlayer::beep() {
    if (beep_)
        beep_();
    else
        QApplication::beep();
}

}  // namespace brimlet
