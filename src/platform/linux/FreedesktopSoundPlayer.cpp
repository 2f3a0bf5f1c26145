#include "platform/linux/FreedesktopSoundPlayer.h"

#include <QApplication>
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <array>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace brimlet {

FreedesktopSoundPlayer::FreedesktopSoundPlayer() = default;
FreedesktopSoundPlayer::~FreedesktopSoundPlayer() = default;

std::optional<std::string_view> FreedesktopSoundPlayer::themeSoundID(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kNames = {
        {{"Glass", "complete"}, {"Ping", "message-new-instant"}, {"Basso", "dialog-warning"}, {"Pop", "bell"}}};
    for (auto [system, theme] : kNames)
        if (system == name) return theme;
    return std::nullopt;
}

std::optional<std::filesystem::path> FreedesktopSoundPlayer::findSoundFile(std::string_view themeID) {
    std::vector<std::filesystem::path> roots;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        roots.emplace_back(dataHome);
    else if (home)
        roots.push_back(std::filesystem::path(home) / ".local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::stringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && dir.front() == '/') roots.emplace_back(dir);
    for (const auto& root : roots)
        for (const char* extension : {".oga", ".ogg", ".wav"}) {
            auto file = root / "sounds/freedesktop/stereo" / (std::string(themeID) + extension);
            std::error_code error;
            if (std::filesystem::is_regular_file(file, error)) return file;
        }
    return std::nullopt;
}

void FreedesktopSoundPlayer::play(const std::string& name) {
    auto themeID = themeSoundID(name);
    auto file = themeID ? findSoundFile(*themeID) : std::nullopt;
    if (!file) {
        beep();
        return;
    }
    if (!player_) {
        player_ = std::make_unique<QMediaPlayer>();
        output_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(output_.get());
    }
    player_->setSource(QUrl::fromLocalFile(QString::fromStdString(file->string())));
    player_->play();
}

void FreedesktopSoundPlayer::beep() {
    QApplication::beep();
}

}  // namespace brimlet
