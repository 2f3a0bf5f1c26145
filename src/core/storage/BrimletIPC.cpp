#include "core/storage/BrimletIPC.h"

#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace brimlet::BrimletIPC {

namespace {

constexpr uint64_t kPostTimeoutMicros = 500000;

uint64_t monotonicMicros() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

// sd-bus would also try $XDG_RUNTIME_DIR/bus; never anything that autolaunches.
bool sessionBusConfigured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    std::error_code error;
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

sd_bus* openBus() {
    if (!sessionBusConfigured()) return nullptr;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    return bus;
}

// One connection per process, kept for later posts (the MCP server posts many).
struct Poster {
    std::mutex mutex;
    sd_bus* bus = nullptr;
    bool tried = false;
};

Poster& poster() {
    static Poster* instance = new Poster;  // never destroyed: posts may come during exit
    return *instance;
}

bool appendSignal(sd_bus_message* message, std::string_view name, std::optional<std::string_view> object) {
    std::string nameText(name);
    if (sd_bus_message_append(message, "s", nameText.c_str()) < 0) return false;
    if (sd_bus_message_open_container(message, 'a', "s") < 0) return false;
    if (object) {
        std::string objectText(*object);
        if (sd_bus_message_append(message, "s", objectText.c_str()) < 0) return false;
    }
    return sd_bus_message_close_container(message) >= 0;
}

// Writes everything queued, waiting at most the deadline.
bool flushBounded(sd_bus* bus) {
    uint64_t deadline = monotonicMicros() + kPostTimeoutMicros;
    for (;;) {
        uint64_t queued = 0;
        int r = sd_bus_process(bus, nullptr);
        if (r < 0) return false;
        if (sd_bus_get_n_queued_write(bus, &queued) < 0) return false;
        if (queued == 0 && sd_bus_is_open(bus) > 0) {
            // The signal has left our queue once the connection is running.
            if (sd_bus_is_ready(bus) > 0) return true;
        }
        if (r > 0) continue;
        uint64_t now = monotonicMicros();
        if (now >= deadline) return false;
        if (sd_bus_wait(bus, deadline - now) < 0) return false;
    }
}

}  // namespace

bool postNotification(std::string_view name, std::optional<std::string_view> object) {
    Poster& p = poster();
    std::lock_guard lock(p.mutex);
    if (!p.bus) {
        if (p.tried) return false;
        p.tried = true;
        p.bus = openBus();
        if (!p.bus) return false;
    }
    sd_bus_message* message = nullptr;
    if (sd_bus_message_new_signal(p.bus, &message, busPath, busInterface, busSignal) < 0) return false;
    bool ok = appendSignal(message, name, object) && sd_bus_send(p.bus, message, nullptr) >= 0;
    sd_bus_message_unref(message);
    if (ok) ok = flushBounded(p.bus);
    if (!ok) {
        sd_bus_close_unref(p.bus);
        p.bus = nullptr;
    }
    return ok;
}

void post(const BrimletCommand& command) {
    auto text = command.encodedString();
    if (!text) return;
    postNotification(commandNotification, *text);
}

void postDataChanged(std::optional<std::string_view> word) {
    postNotification(dataChangedNotification, word);
}

struct Listener::Impl {
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    Handler handler;

    ~Impl() {
        sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
    }

    static int onSignal(sd_bus_message* message, void* userdata, sd_bus_error*) {
        auto* self = static_cast<Impl*>(userdata);
        const char* name = nullptr;
        if (sd_bus_message_read(message, "s", &name) < 0 || !name) return 0;
        Notification notification{name, std::nullopt};
        if (sd_bus_message_enter_container(message, 'a', "s") >= 0) {
            const char* object = nullptr;
            if (sd_bus_message_read(message, "s", &object) > 0 && object) {
                std::string_view text(object);
                if (text.size() > maxPayloadBytes) return 0;  // oversized payloads are dropped
                notification.object = std::string(text);
            }
            sd_bus_message_exit_container(message);
        }
        if (notification.name.size() > 256) return 0;
        if (self->handler) self->handler(notification);
        return 0;
    }
};

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Listener::~Listener() = default;

std::unique_ptr<Listener> Listener::connect(Handler handler) {
    auto impl = std::make_unique<Impl>();
    impl->handler = std::move(handler);
    impl->bus = openBus();
    if (!impl->bus) return nullptr;
    std::string match = std::string("type='signal',path='") + busPath + "',interface='" + busInterface +
                        "',member='" + busSignal + "'";
    if (sd_bus_add_match(impl->bus, &impl->slot, match.c_str(), &Impl::onSignal, impl.get()) < 0) return nullptr;
    // Make sure the match is installed before the caller relies on it.
    if (sd_bus_flush(impl->bus) < 0) return nullptr;
    return std::unique_ptr<Listener>(new Listener(std::move(impl)));
}

int Listener::fd() const { return sd_bus_get_fd(impl_->bus); }
int Listener::events() const { return sd_bus_get_events(impl_->bus); }

uint64_t Listener::timeoutMicros() const {
    uint64_t absolute = 0;
    if (sd_bus_get_timeout(impl_->bus, &absolute) < 0 || absolute == UINT64_MAX) return UINT64_MAX;
    uint64_t now = monotonicMicros();
    return absolute > now ? absolute - now : 0;
}

void Listener::dispatch() {
    while (sd_bus_process(impl_->bus, nullptr) > 0) {
    }
}

}  // namespace brimlet::BrimletIPC
