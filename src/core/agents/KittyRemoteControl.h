#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/storage/JSONValue.h"

namespace brimlet {

// A client of kitty's remote-control protocol on the socket kitty listens on
// (--listen-on): each command is "ESC P @kitty-cmd <JSON> ESC \" and kitty
// answers in the same framing, or closes the connection without a word for a
// command that has nothing to say. Speaking it directly costs milliseconds,
// where kitty's own command line starts an interpreter first.
class KittyRemoteControl {
public:
    // The kitty version the commands are written for: kitty refuses a client
    // newer than itself (by major and minor version).
    static constexpr int protocolVersion[3] = {0, 26, 5};
    // kitty's own command line sends text in pieces of this size, far below
    // the size of message kitty drops the connection for.
    static constexpr size_t textPieceLimit = 1024;
    // The whole exchange, connecting included.
    static constexpr std::chrono::milliseconds defaultTimeLimit{2000};

    struct Response {
        enum class Kind {
            accepted,     // {"ok": true}, or the connection closed with nothing said
            refused,      // {"ok": false, "error": ...}
            unreachable,  // no socket, nothing listening, an address this client cannot reach
            timedOut,
            unreadable,  // bytes that are not a response
        };
        Kind kind = Kind::unreachable;
        std::string error;  // kitty's sentence when refused
        int commands = 0;   // the commands sent at once
        int answers = 0;    // the responses kitty wrote back
        int refusals = 0;   // how many of the commands kitty refused

        bool isAccepted() const { return kind == Kind::accepted; }
        // kitty knows no window for the match: it is gone.
        bool isNoMatchingWindow() const;
        // Some of the commands were carried out, some refused.
        bool isPartlyRefused() const { return kind == Kind::refused && refusals < commands; }
    };

    // `listenOn` is kitty's --listen-on address ("unix:/path", "unix:@name").
    explicit KittyRemoteControl(std::string listenOn, std::chrono::milliseconds timeLimit = defaultTimeLimit);

    // Whether this client can reach the address at all: kitty also listens on
    // TCP and inherited descriptors, which it does not speak.
    bool canReach() const { return socketPath_.has_value(); }

    // Asks for the window's colours: accepted only when the window exists.
    Response checkWindow(std::string_view windowID) const;
    // Types the bytes into the window as they are (no escapes are read).
    Response sendText(std::string_view windowID, std::string_view text) const;
    Response focusWindow(std::string_view windowID) const;

    // The pieces of the protocol, exposed for their tests.

    // The socket address for a listen-on address: a path, or for an abstract
    // name, a NUL followed by the name. Nothing for other kinds of address.
    static std::optional<std::string> unixSocketAddress(std::string_view listenOn);
    // One command in kitty's framing.
    static std::string frame(std::string_view command, const JSONValue& payload);
    // The frames that type the text: "text:" and at most `textPieceLimit`
    // bytes each, never cut inside a UTF-8 sequence.
    static std::vector<std::string> sendTextFrames(std::string_view windowID, std::string_view text);
    // What kitty wrote back before closing the connection, for `commands` frames sent.
    static Response parseResponse(std::string_view bytes, int commands = 1);

private:
    Response exchange(const std::vector<std::string>& frames) const;

    std::optional<std::string> socketPath_;
    std::chrono::milliseconds timeLimit_;
};

}  // namespace brimlet
