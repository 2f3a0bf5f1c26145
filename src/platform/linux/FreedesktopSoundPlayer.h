#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/SystemSoundPlayer.h"

struct ca_context;

namespace brimlet {

// Named sounds from the desktop's sound theme ("Glass" is the theme's
// "complete"), played by libcanberra, which does the theme lookup with its
// inheritance and fallbacks. Any failure (no sound server, no device, no such
// sound) gives the alert beep instead, so a missing back end is never fatal.
class FreedesktopSoundPlayer final : public SystemSoundPlayer {
public:
    // `driver` picks libcanberra's output driver (its own choice when empty);
    // `beep` replaces the application's beep (tests observe it).
    explicit FreedesktopSoundPlayer(std::string driver = {}, std::function<void()> beep = {});
    ~FreedesktopSoundPlayer() override;

    void play(const std::string& name) override;
    void beep() override;

    // The theme's event id for one of the system's sound names.
    static std::optional<std::string_view> themeSoundID(std::string_view name);

    FreedesktopSoundPlayer(const FreedesktopSoundPlayer&) = delete;
    FreedesktopSoundPlayer& operator=(const FreedesktopSoundPlayer&) = delete;

private:
    // Plays the event through libcanberra; false when it could not.
    bool playEvent(std::string_view themeID);

    std::string driver_;
    std::function<void()> beep_;
    ca_context* context_ = nullptr;
    bool contextFailed_ = false;
};

}  // namespace brimlet
