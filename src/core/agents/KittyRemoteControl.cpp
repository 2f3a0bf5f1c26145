/*
 * Sends framed JSON commands to kitty over a Unix socket and turns what comes back into a
 * Response. The public calls build frames and pass them to exchange(), which connects, writes the
 * frames as one message, closes its sending side, reads until kitty closes and gives the bytes to
 * parseResponse(). Each exchange uses a new connection and a single deadline covering connecting,
 * writing and reading. The object itself holds just the address and the time limit, and an address
 * it cannot use is reported as unreachable.
 */
#include "core/agents/KittyRemoteControl.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>

#include "core/storage/JSONWriter.h"

namespace brimlet {

namespace {

using Clock = std::chrono::steady_clock;
using Response = KittyRemoteControl::Response;

constexpr std::string_view kFrameStart = "\x1bP@kitty-cmd";
constexpr std::string_view kFrameEnd = "\x1b\\";
// kitty's answers are a few kilobytes; anything far larger is not kitty.
constexpr size_t kResponseLimit = 1 << 20;

// Owns the descriptor so that every early return in exchange() closes it. Copying is disabled
// because two owners would close the same descriptor twice.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Rounds down, so less than a full millisecond left already counts as the deadline.
int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the socket to become ready for `events`; false at the deadline.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each pass, so repeated signals cannot stretch the wait beyond the
        // deadline.
        int left = millisecondsLeft(deadline);
        if (left == 0) return false;
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, left);
        // poll also reports errors and hang-ups this way; the send or recv that follows finds out
        // which it was.
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// UTF-8 continuation bytes have the top bits 10, so a cut placed before one would split a
// character.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

Response withKind(Response::Kind kind, std::string error = {}) {
    Response response;
    response.kind = kind;
    response.error = std::move(error);
    return response;
}

JSONValue matchPayload(std::string_view windowID) {
    return JSONValue::object({{"match", "id:" + std::string(windowID)}});
}

}  // namespace

// Depends on the wording of kitty's error, as the answer is told apart by its opening words alone.
bool KittyRemoteControl::Response::isNoMatchingWindow() const {
    return kind == Kind::refused && error.starts_with("No matching windows");
}

KittyRemoteControl::KittyRemoteControl(std::string listenOn, std::chrono::milliseconds timeLimit)
    : socketPath_(unixSocketAddress(listenOn)), timeLimit_(timeLimit) {}

std::optional<std::string> KittyRemoteControl::unixSocketAddress(std::string_view listenOn) {
    constexpr std::string_view prefix = "unix:";
    if (!listenOn.starts_with(prefix)) return std::nullopt;
    std::string_view rest = listenOn.substr(prefix.size());
    // The room in sockaddr_un: a path needs its terminating NUL, an abstract
    // name its leading one.
    constexpr size_t room = sizeof(sockaddr_un::sun_path) - 1;
    // The length limit keeps the copy into sun_path within bounds. An embedded NUL is refused
    // because it would end a path early.
    if (rest.empty() || rest.size() > room || rest.find('\0') != std::string_view::npos) return std::nullopt;
    // The NUL takes the place of the "@", so "@name" stays five bytes long. A lone "@" has no name
    // after it and is treated as a path.
    if (rest.size() > 1 && rest.front() == '@') return std::string(1, '\0') + std::string(rest.substr(1));
    return std::string(rest);
}

std::string KittyRemoteControl::frame(std::string_view command, const JSONValue& payload) {
    JSONValue::Array version;
    for (int part : protocolVersion) version.emplace_back(part);
    JSONValue message = JSONValue::object({
        {"cmd", command},
        {"version", std::move(version)},
        // Answers even where kitty's command line would not wait for one.
        {"no_response", false},
        {"payload", payload},
    });
    std::string framed(kFrameStart);
    JSONWriter::append(framed, message, {});
    framed += kFrameEnd;
    return framed;
}

std::vector<std::string> KittyRemoteControl::sendTextFrames(std::string_view windowID, std::string_view text) {
    std::vector<std::string> frames;
    std::string match = "id:" + std::string(windowID);
    size_t start = 0;
    // The body runs once even for empty text, giving a single frame whose data is just "text:".
    do {
        // The end then moves back off continuation bytes: if a two-byte character starts at 1023,
        // text[1024] is its second byte, so the piece ends at 1023 and the character opens the
        // next one.
        size_t end = std::min(text.size(), start + textPieceLimit);
        while (end < text.size() && end > start && isContinuation(static_cast<unsigned char>(text[end]))) --end;
        // A run of continuation bytes as long as a piece: cut anyway, as malformed text must still end.
        if (end == start) end = std::min(text.size(), start + textPieceLimit);
        std::string data = "text:" + std::string(text.substr(start, end - start));
        frames.push_back(frame("send-text", JSONValue::object({{"match", match}, {"data", std::move(data)}})));
        start = end;
    } while (start < text.size());
    return frames;
}

// Reads frames back to back until the bytes run out. No bytes at all gives accepted with zero
// answers, and one malformed frame makes the whole reply unreadable, discarding the answers before
// it.
Response KittyRemoteControl::parseResponse(std::string_view bytes, int commands) {
    Response response = withKind(Response::Kind::accepted);
    int answers = 0;
    while (!bytes.empty()) {
        if (!bytes.starts_with(kFrameStart)) return withKind(Response::Kind::unreadable);
        // JSON does not allow a raw ESC character inside a string, so the first terminator found
        // is the end of this frame.
        size_t end = bytes.find(kFrameEnd, kFrameStart.size());
        if (end == std::string_view::npos) return withKind(Response::Kind::unreadable);
        auto answer = JSONValue::parse(bytes.substr(kFrameStart.size(), end - kFrameStart.size()));
        const JSONValue* ok = answer ? (*answer)["ok"] : nullptr;
        // The "ok" member must be present and a boolean; anything else is not taken as an answer.
        if (!ok || !ok->asBool()) return withKind(Response::Kind::unreadable);
        ++answers;
        if (!*ok->asBool()) {
            // The first refusal supplies the error text and later ones are only counted. Three
            // commands with one refusal give refusals 1 of 3, which isPartlyRefused() reports as
            // partial.
            if (response.refusals++ == 0) {
                const JSONValue* error = (*answer)["error"];
                response.error = error && error->asString() ? *error->asString() : std::string();
            }
        }
        bytes.remove_prefix(end + kFrameEnd.size());
    }
    // Fewer answers than commands is normal, since a command may be met with silence, but more
    // cannot belong to this exchange.
    if (answers > commands) return withKind(Response::Kind::unreadable);
    response.commands = commands;
    response.answers = answers;
    if (response.refusals > 0) response.kind = Response::Kind::refused;
    return response;
}

Response KittyRemoteControl::checkWindow(std::string_view windowID) const {
    Response response = exchange({frame("get-colors", matchPayload(windowID))});
    // get-colors always answers: silence is something else on the socket.
    if (response.isAccepted() && response.answers == 0) return withKind(Response::Kind::unreadable);
    return response;
}

// The pieces travel over one connection in order, so a long text shares one time limit and yields
// one combined response.
Response KittyRemoteControl::sendText(std::string_view windowID, std::string_view text) const {
    return exchange(sendTextFrames(windowID, text));
}

Response KittyRemoteControl::focusWindow(std::string_view windowID) const {
    return exchange({frame("focus-window", matchPayload(windowID))});
}

Response KittyRemoteControl::exchange(const std::vector<std::string>& frames) const {
    if (!socketPath_) return withKind(Response::Kind::unreachable);
    // Fixed once, before connecting, so that slow steps use up the same allowance.
    Clock::time_point deadline = Clock::now() + timeLimit_;

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The size fits because unixSocketAddress() bounded it, and the zeroed structure already
    // supplies the NUL after a path.
    std::memcpy(address.sun_path, socketPath_->data(), socketPath_->size());
    // An abstract name's length is all there is to it; a path ends at its NUL.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath_->size() +
                                         (socketPath_->front() == '\0' ? 0 : 1));

    // Non-blocking, so that the waiting happens in waitFor(), where the deadline applies.
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0) return withKind(Response::Kind::unreachable);
    for (;;) {
        if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0) break;
        if (errno == EINTR) continue;
        // A full backlog: kitty is busy; try again until the deadline.
        if (errno != EAGAIN) return withKind(Response::Kind::unreachable);
        if (millisecondsLeft(deadline) == 0) return withKind(Response::Kind::timedOut);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string message;
    for (const std::string& framed : frames) message += framed;
    bool wroteAll = true;
    for (size_t written = 0; written < message.size();) {
        // MSG_NOSIGNAL: kitty closing early must not end this process with SIGPIPE.
        ssize_t sent = ::send(socket.fd(), message.data() + written, message.size() - written, MSG_NOSIGNAL);
        if (sent > 0) {
            // A send may take only part of the message, so the next one continues from what was
            // accepted.
            written += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno == EAGAIN) {
            if (!waitFor(socket.fd(), POLLOUT, deadline)) return withKind(Response::Kind::timedOut);
            continue;
        }
        // kitty closed the connection; what it said before that still counts.
        wroteAll = false;
        break;
    }
    // The end of the commands: kitty answers and closes.
    ::shutdown(socket.fd(), SHUT_WR);

    std::string received;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, static_cast<size_t>(got));
            // Bounds the memory used by a peer that keeps on sending.
            if (received.size() > kResponseLimit) return withKind(Response::Kind::unreadable);
            continue;
        }
        // kitty closing its side marks the end of the reply; there is no length or count to wait
        // for.
        if (got == 0) break;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // Commands may already have been delivered by now, so a time-out here does not mean
            // that nothing was carried out.
            if (!waitFor(socket.fd(), POLLIN, deadline)) return withKind(Response::Kind::timedOut);
            continue;
        }
        // A connection that fails before any byte arrives says nothing about the commands;
        // otherwise the bytes received are still parsed.
        if (received.empty()) return withKind(Response::Kind::unreachable);
        break;
    }
    Response response = parseResponse(received, static_cast<int>(frames.size()));
    // Commands that were not fully written cannot count as accepted, but a refusal kitty sent
    // before closing is kept, with its error.
    if (!wroteAll && response.isAccepted()) return withKind(Response::Kind::unreachable);
    return response;
}

}  // namespace brimlet
