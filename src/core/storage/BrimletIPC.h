#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/storage/BrimletCommand.h"

namespace brimlet {

struct AgentEvent;

// The channel between the processes: one D-Bus signal on the user's session
// bus, carrying a notification name and an optional text.
namespace BrimletIPC {

inline constexpr std::string_view commandNotification = "app.brimletbrimlet.command";
inline constexpr std::string_view dataChangedNotification = "app.brimletbrimlet.dataDidChange";
inline constexpr std::string_view agentEventNotification = "app.brimletbrimlet.agentEvent";

inline constexpr const char* busPath = "/app/brimletbrimlet";
inline constexpr const char* busInterface = "app.brimletbrimlet";
inline constexpr const char* busSignal = "Notification";  // signature "sas": name, zero or one text
inline constexpr size_t maxPayloadBytes = 64 * 1024;

// Posting never reports and never blocks for long (half a second at most):
// with no session bus (nothing in DBUS_SESSION_BUS_ADDRESS or
// $XDG_RUNTIME_DIR/bus) it does nothing, and it never starts a bus.
// A command's label is shortened where the command would not fit the
// receiver's limit.
void post(const BrimletCommand& command);
void postDataChanged(std::optional<std::string_view> word);
void postAgentEvent(const AgentEvent& event);
std::optional<AgentEvent> decodeAgentEvent(std::string_view text);
// The text postAgentEvent sends: at most maxPayloadBytes, the oldest of a
// change's files left out where they do not fit (receivers keep only the
// latest few hundred anyway). Nothing when even that cannot fit.
std::optional<std::string> agentEventPayload(const AgentEvent& event);

// The low-level post behind the three above. Returns whether the signal was
// handed to the bus.
bool postNotification(std::string_view name, std::optional<std::string_view> object);

struct Notification {
    std::string name;
    std::optional<std::string> object;
};

// Receives the channel's signals. The owner polls fd() for events() in its
// own loop (a QSocketNotifier in the application) and calls dispatch() when
// it is readable, so the callbacks run on the owner's thread.
class Listener {
public:
    using Handler = std::function<void(const Notification&)>;

    // Nothing when there is no session bus.
    static std::unique_ptr<Listener> connect(Handler handler);
    ~Listener();

    int fd() const;
    int events() const;
    // Microseconds until dispatch() must run again, or UINT64_MAX for none.
    uint64_t timeoutMicros() const;
    // Handles everything that has arrived; payloads over maxPayloadBytes are dropped.
    void dispatch();
    // False once the bus has gone away.
    bool isConnected() const;

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    struct Impl;
    explicit Listener(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace BrimletIPC

}  // namespace brimlet
