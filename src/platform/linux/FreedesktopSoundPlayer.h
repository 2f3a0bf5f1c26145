#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/SystemSoundPlayer.h"

class QMediaPlayer;
class QAudioOutput;

namespace brimlet {

// Named sounds from the freedesktop sound theme ("Glass" is the theme's
// "complete"), played with Qt Multimedia; the alert beep when the theme has no
// such file.
class FreedesktopSoundPlayer final : public SystemSoundPlayer {
public:
    FreedesktopSoundPlayer();
    ~FreedesktopSoundPlayer() override;

    void play(const std::string& name) override;
    void beep() override;

    // The theme's event id for one of the system's sound names.
    static std::optional<std::string_view> themeSoundID(std::string_view name);
    // The first file of the event in the sound-theme folders, if any.
    static std::optional<std::filesystem::path> findSoundFile(std::string_view themeID);

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> output_;
};

}  // namespace brimlet
