#pragma once

#include <memory>

#include "platform/Archiver.h"
#include "platform/AudioOutput.h"
#include "platform/CameraSource.h"
#include "platform/HttpFetcher.h"
#include "platform/SystemSoundPlayer.h"

namespace brimlet {

class CalendarStore;
class ReminderStore;

// The backends that live in modules of their own (BackendModule.h), seen
// through their layers: each stand-in loads its module the first time it is
// asked for anything, and degrades as a missing device would when the module
// cannot be loaded.

// The camera (Qt Multimedia); without the module no camera starts.
class ModuleCameraSource final : public CameraSource {
public:
    ModuleCameraSource();
    ~ModuleCameraSource() override;
    Access access() override;
    bool start() override;
    void stop() override;

private:
    CameraSource* backend();
    std::unique_ptr<CameraSource> backend_;
    bool loaded_ = false;
};

// The sound server's output (Qt Multimedia); without the module it says why
// nothing can play.
class ModuleAudioOutput final : public AudioOutput {
public:
    ModuleAudioOutput();
    ~ModuleAudioOutput() override;
    std::optional<std::string> unavailableReason() const override;
    int preferredSampleRate() const override;
    std::expected<std::unique_ptr<AudioStream>, std::string> start(int sampleRate, Render render) override;

private:
    AudioOutput* backend() const;
    mutable std::unique_ptr<AudioOutput> backend_;
    mutable bool loaded_ = false;
};

// The theme's event sounds (libcanberra); without the module, the beep.
class ModuleSoundPlayer final : public SystemSoundPlayer {
public:
    ModuleSoundPlayer();
    ~ModuleSoundPlayer() override;
    void play(const std::string& name) override;
    void beep() override;

private:
    SystemSoundPlayer* backend();
    std::unique_ptr<SystemSoundPlayer> backend_;
    bool loaded_ = false;
};

// Zip archives (libarchive); without the module every archive fails.
class ModuleArchiver final : public Archiver {
public:
    ModuleArchiver();
    ~ModuleArchiver() override;
    bool compress(const std::string& source, const std::string& archive) override;
    bool extract(const std::string& archive, const std::string& folder) override;

private:
    Archiver* backend();
    std::unique_ptr<Archiver> backend_;
    bool loaded_ = false;
};

// Fetches from the web (Qt Network); without the module every fetch fails,
// on a later turn as a fetch would, and nothing reports reachability.
class ModuleHttpFetcher final : public HttpFetcher {
public:
    ModuleHttpFetcher();
    ~ModuleHttpFetcher() override;
    std::unique_ptr<Fetch> get(const Request& request, std::function<void(Response)> done) override;
    bool watchReachability(QObject* context, std::function<void()> online) override;

private:
    HttpFetcher* backend();
    std::unique_ptr<HttpFetcher> backend_;
    bool loaded_ = false;
};

// Evolution Data Server's calendars and task lists; null when the module
// cannot be loaded.
std::unique_ptr<CalendarStore> makeEdsCalendarStore();
std::unique_ptr<ReminderStore> makeEdsReminderStore();

}  // namespace brimlet
