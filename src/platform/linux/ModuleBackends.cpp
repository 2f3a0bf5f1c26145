#include "platform/linux/ModuleBackends.h"

#include <QApplication>
#include <QTimer>

#include "platform/CalendarStore.h"
#include "platform/ReminderStore.h"
#include "platform/linux/BackendModule.h"

namespace brimlet {

namespace {

// The factory returns a raw pointer that the unique_ptr takes over. Interface must be the very
// type the named factory returns, since the name is only a string. The result is null when the
// function is not found or itself returns null.
template <class Interface>
std::unique_ptr<Interface> make(const char* module, const char* factory) {
    auto* function = BackendModule::function<Interface*()>(module, factory);
    return std::unique_ptr<Interface>(function ? function() : nullptr);
}

}  // namespace

ModuleCameraSource::ModuleCameraSource() = default;
ModuleCameraSource::~ModuleCameraSource() = default;

CameraSource* ModuleCameraSource::backend() {
    if (loaded_) return backend_.get();
    loaded_ = true;
    backend_ = make<CameraSource>("multimedia", "brimlet_make_camera_source");
    if (backend_) {
        // Callers set these on this stand-in, before or after the load.
        backend_->onFrame = [this](const QImage& frame) {
            // The handler is looked up at each frame, not copied at load, so one set, changed or
            // cleared later takes effect. Capturing this is sound because backend_ is a member and
            // ends before the inherited handlers do.
            if (onFrame) onFrame(frame);
        };
        backend_->onFailure = [this](Failure failure) {
            if (onFailure) onFailure(failure);
        };
    }
    return backend_.get();
}

CameraSource::Access ModuleCameraSource::access() {
    // Without the module there is no camera to be denied: the start fails.
    CameraSource* camera = backend();
    return camera ? camera->access() : Access::authorized;
}

bool ModuleCameraSource::start() {
    CameraSource* camera = backend();
    return camera && camera->start();
}

void ModuleCameraSource::stop() {
    // Uses backend_ rather than backend(), so stopping a camera that was never started does not
    // load the module.
    if (backend_) backend_->stop();
}

ModuleAudioOutput::ModuleAudioOutput() = default;
ModuleAudioOutput::~ModuleAudioOutput() = default;

// Const, with mutable fields, because the const queries below may be the first calls and must be
// able to load the module.
AudioOutput* ModuleAudioOutput::backend() const {
    if (loaded_) return backend_.get();
    loaded_ = true;
    backend_ = make<AudioOutput>("multimedia", "brimlet_make_audio_output");
    return backend_.get();
}

namespace {
constexpr const char* noAudioModule = "The sound output (Qt Multimedia) could not be loaded.";
}

std::optional<std::string> ModuleAudioOutput::unavailableReason() const {
    AudioOutput* output = backend();
    // The real output's answer passes through unchanged, even when empty. The fixed text is used
    // only without the module, and start() fails with the same text.
    return output ? output->unavailableReason() : std::optional<std::string>(noAudioModule);
}

int ModuleAudioOutput::preferredSampleRate() const {
    AudioOutput* output = backend();
    return output ? output->preferredSampleRate() : 0;
}

std::expected<std::unique_ptr<AudioStream>, std::string> ModuleAudioOutput::start(int sampleRate, Render render) {
    AudioOutput* output = backend();
    if (!output) return std::unexpected(std::string(noAudioModule));
    return output->start(sampleRate, std::move(render));
}

ModuleSoundPlayer::ModuleSoundPlayer() = default;
ModuleSoundPlayer::~ModuleSoundPlayer() = default;

SystemSoundPlayer* ModuleSoundPlayer::backend() {
    if (loaded_) return backend_.get();
    loaded_ = true;
    backend_ = make<SystemSoundPlayer>("sound", "brimlet_make_sound_player");
    return backend_.get();
}

void ModuleSoundPlayer::play(const std::string& name) {
    // This may load the module, unlike beep() below, which uses the backend only if an earlier
    // play() loaded it.
    if (SystemSoundPlayer* player = backend())
        player->play(name);
    else
        QApplication::beep();
}

void ModuleSoundPlayer::beep() {
    // The beep needs no sound theme: it never loads the module.
    if (backend_)
        backend_->beep();
    else
        QApplication::beep();
}

ModuleArchiver::ModuleArchiver() = default;
ModuleArchiver::~ModuleArchiver() = default;

Archiver* ModuleArchiver::backend() {
    if (loaded_) return backend_.get();
    loaded_ = true;
    backend_ = make<Archiver>("archive", "brimlet_make_archiver");
    return backend_.get();
}

bool ModuleArchiver::compress(const std::string& source, const std::string& archive) {
    Archiver* archiver = backend();
    return archiver && archiver->compress(source, archive);
}

bool ModuleArchiver::extract(const std::string& archive, const std::string& folder) {
    Archiver* archiver = backend();
    return archiver && archiver->extract(archive, folder);
}

ModuleHttpFetcher::ModuleHttpFetcher() = default;
ModuleHttpFetcher::~ModuleHttpFetcher() = default;

HttpFetcher* ModuleHttpFetcher::backend() {
    if (loaded_) return backend_.get();
    loaded_ = true;
    backend_ = make<HttpFetcher>("network", "brimlet_make_http_fetcher");
    return backend_.get();
}

namespace {
// A fetch that could not start: it fails on the next turn unless dropped first.
class FailedFetch final : public HttpFetcher::Fetch {
public:
    explicit FailedFetch(std::function<void(HttpFetcher::Response)> done) : guard_(std::make_unique<QObject>()) {
        // Even a zero delay goes through the event loop, so done runs after get() has returned and
        // the caller holds the Fetch. Dropping the Fetch before then destroys guard_, the timer's
        // context, and done is not called.
        QTimer::singleShot(0, guard_.get(), [done = std::move(done)] {
            HttpFetcher::Response response;
            response.failed = true;
            done(std::move(response));
        });
    }

private:
    std::unique_ptr<QObject> guard_;  // its end cancels the queued answer
};
}  // namespace

std::unique_ptr<HttpFetcher::Fetch> ModuleHttpFetcher::get(const Request& request,
                                                           std::function<void(Response)> done) {
    // done is moved only on the branch that returns, so it is still intact for FailedFetch below.
    if (HttpFetcher* fetcher = backend()) return fetcher->get(request, std::move(done));
    return std::make_unique<FailedFetch>(std::move(done));
}

bool ModuleHttpFetcher::watchReachability(QObject* context, std::function<void()> online) {
    HttpFetcher* fetcher = backend();
    // On false from a missing module, online is dropped and will not be called.
    return fetcher && fetcher->watchReachability(context, std::move(online));
}

std::unique_ptr<CalendarStore> makeEdsCalendarStore() {
    return make<CalendarStore>("eds", "brimlet_make_eds_calendar_store");
}

std::unique_ptr<ReminderStore> makeEdsReminderStore() {
    return make<ReminderStore>("eds", "brimlet_make_eds_reminder_store");
}

}  // namespace brimlet
