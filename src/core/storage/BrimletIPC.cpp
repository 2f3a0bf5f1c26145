/*
 * Sends named notifications as D-Bus session signals and receives them in a listener. Posts from
 * all threads share one connection behind a lock, and a post that cannot be sent is dropped. A
 * listener has its own connection: connect() subscribes, the owner polls fd() for events(), and
 * dispatch() then reads the waiting signals, checks them and calls the handler directly.
 */
#include "core/storage/BrimletIPC.h"

#include <poll.h>

#include <cstdint>
#include <mutex>

#include "core/storage/DBusConnection.h"

namespace brimlet::BrimletIPC {

namespace {

// One connection per process, kept for later posts (the MCP server posts many).
struct Poster {
    std::mutex mutex;
    std::unique_ptr<DBusConnection> bus;
    bool tried = false;
};

Poster& poster() {
    static Poster* instance = new Poster;  // never destroyed: posts may come during exit
    return *instance;
}

}  // namespace

bool postNotification(std::string_view name, std::optional<std::string_view> object) {
    Poster& p = poster();
    // Held while connecting and sending too, so posts from several threads go out one at a time.
    std::lock_guard lock(p.mutex);
    if (!p.bus || !p.bus->isOpen()) {
        if (p.tried && !p.bus) return false;  // there was no bus; do not keep trying
        p.tried = true;
        p.bus = DBusConnection::openSession();
        if (!p.bus) return false;
    }
    // The optional object travels as a list of no or one string, in line with the "sas" signature
    // dispatch() checks for.
    std::vector<std::string> rest;
    if (object) rest.emplace_back(*object);
    bool ok = p.bus->emitSignal(busPath, busInterface, busSignal, name, rest);
    if (!ok) p.bus.reset();
    return ok;
}

void post(const BrimletCommand& command) {
    // The receiver drops what is over its limit: a label that long is cut.
    BrimletCommand bounded = command;
    if (!bounded.fitEncoding(maxPayloadBytes)) return;
    // fitEncoding() returned true, so the command encodes and the optional is not empty.
    postNotification(commandNotification, *bounded.encodedString());
}

void postDataChanged(std::optional<std::string_view> word) {
    postNotification(dataChangedNotification, word);
}

struct Listener::Impl {
    std::unique_ptr<DBusConnection> bus;
    Handler handler;
};

Listener::Listener(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Listener::~Listener() = default;

std::unique_ptr<Listener> Listener::connect(Handler handler) {
    auto impl = std::make_unique<Impl>();
    impl->handler = std::move(handler);
    impl->bus = DBusConnection::openSession(2000);
    if (!impl->bus) return nullptr;
    std::string match =
        std::string("type='signal',path='") + busPath + "',interface='" + busInterface + "',member='" + busSignal + "'";
    // Without a match rule the bus would not pass broadcast signals to this connection.
    if (!impl->bus->addMatch(match)) return nullptr;
    return std::unique_ptr<Listener>(new Listener(std::move(impl)));
}

int Listener::fd() const {
    return impl_->bus->fd();
}
int Listener::events() const {
    return POLLIN;
}
uint64_t Listener::timeoutMicros() const {
    return UINT64_MAX;
}
bool Listener::isConnected() const {
    return impl_->bus->isOpen();
}

void Listener::dispatch() {
    for (auto& signal : impl_->bus->readSignals()) {
        // The match rule does not keep out signals sent straight to this connection, so the three
        // names are compared again.
        if (signal.path != busPath || signal.interface != busInterface || signal.member != busSignal) continue;
        if (signal.signature != "sas" || signal.strings.empty()) continue;
        Notification notification{std::move(signal.strings[0]), std::nullopt};
        if (notification.name.size() > 256) continue;
        if (signal.strings.size() > 1) {
            if (signal.strings[1].size() > maxPayloadBytes) continue;  // oversized payloads are dropped
            notification.object = std::move(signal.strings[1]);
        }
        if (impl_->handler) impl_->handler(notification);
    }
}

}  // namespace brimlet::BrimletIPC
