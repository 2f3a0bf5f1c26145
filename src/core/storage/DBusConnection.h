#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlet {

// A minimal client of the D-Bus session bus: just enough to emit and receive
// the channel's signals. Written against the wire protocol directly so that
// the one-shot and hook processes start without loading a D-Bus library and
// its dependencies.
class DBusConnection {
public:
    struct Signal {
        std::string path;
        std::string interface;
        std::string member;
        std::string signature;
        std::vector<std::string> strings;  // the body, for signatures made of "s" and "as"
    };

    // Connects and authenticates to the session bus named by
    // DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus. Never launches a
    // bus; nothing when there is none or it does not answer in time.
    static std::unique_ptr<DBusConnection> openSession(int timeoutMillis = 500);
    ~DBusConnection();

    // Emits a signal whose body is one string and an array of strings ("sas")
    // and waits (bounded) until the bus has taken it.
    bool emitSignal(std::string_view path, std::string_view interface, std::string_view member, std::string_view first,
                    const std::vector<std::string>& rest, int timeoutMillis = 500);

    // Asks the bus to route matching signals to us; waits for its answer.
    bool addMatch(std::string_view rule, int timeoutMillis = 2000);

    int fd() const { return fd_; }
    // Reads what has arrived without blocking and returns the complete signals.
    // A closed or broken connection gives nothing and isOpen() turns false.
    std::vector<Signal> readSignals();
    bool isOpen() const { return fd_ >= 0; }

    DBusConnection(const DBusConnection&) = delete;
    DBusConnection& operator=(const DBusConnection&) = delete;

private:
    explicit DBusConnection(int fd) : fd_(fd) {}
    // Queues a call (written by the next flush) and gives its serial.
    uint32_t sendMethodCall(std::string_view destination, std::string_view path, std::string_view interface,
                            std::string_view member, std::optional<std::string_view> stringArgument);
    bool awaitReply(uint32_t serial, int timeoutMillis);
    // Writes what waits in the output; false, and closed, when that fails.
    bool flush(int64_t deadline);
    // Strips the server's answer to AUTH from the input once it is there.
    bool consumeAuthReply();
    bool fill(int timeoutMillis);
    void close();

    int fd_ = -1;
    uint32_t nextSerial_ = 1;
    bool authPending_ = false;
    std::string input_;
    std::string output_;  // messages not written yet: they go out together
    std::vector<Signal> pendingSignals_;
};

}  // namespace brimlet
