/*
 * Checks how commands for kitty are addressed, framed, cut into pieces and sent, and how its
 * answers are judged. The first tests work on strings alone: a listen address becomes a socket
 * address, a command becomes an escape sequence around JSON, and recorded bytes become a response.
 * The later ones run a fake kitty on a real Unix socket in a thread of the test process. There the
 * client connects, writes its frames and ends its side, and only then does the fake send its
 * answer and close. The fake leaves its socket file behind, so the tests remove it before they
 * bind the same path again.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/agents/KittyRemoteControl.h"
#include "core/storage/JSONValue.h"

namespace brimlet {
namespace {

using Response = KittyRemoteControl::Response;
using Kind = Response::Kind;

TEST(KittyRemoteControl, ReachesUnixSocketPathsAndAbstractNamesOnly) {
    struct Case {
        std::string listenOn;
        std::optional<std::string> address;
    };
    // An abstract name has its @ turned into a NUL byte. The strings with a NUL inside are built
    // with an explicit length, since a plain literal would end at that byte: 1 + 7 letters gives
    // 8. A NUL in the middle of a path is refused, because the system would read the path only up
    // to it.
    const Case cases[] = {
        {"unix:/tmp/kitty-1234", "/tmp/kitty-1234"},
        {"unix:@mykitty", std::string("\0mykitty", 8)},
        {"unix:@", "@"},  // kitty reads a lone "@" as a path
        {"unix:relative.sock", "relative.sock"},
        {"unix:", std::nullopt},
        {"tcp:localhost:12345", std::nullopt},
        {"tcp6:[::1]:12345", std::nullopt},
        {"fd:3", std::nullopt},
        {"/tmp/kitty-1234", std::nullopt},
        {"unix:/" + std::string(106, 'x'), "/" + std::string(106, 'x')},
        {"unix:/" + std::string(107, 'x'), std::nullopt},  // sun_path holds 107 bytes and the NUL
        {std::string("unix:/tmp/a\0b", 13), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KittyRemoteControl::unixSocketAddress(c.listenOn), c.address) << c.listenOn;
        // An address that cannot be parsed must also be reported as out of reach, so both calls
        // are held to the same table.
        EXPECT_EQ(KittyRemoteControl(c.listenOn).canReach(), c.address.has_value()) << c.listenOn;
    }
}

// The bytes kitty 0.26's own command line sends, JSON key order aside.
TEST(KittyRemoteControl, CommandsAreFramedAsKittyReadsThem) {
    // A frame opens with ESC P and @kitty-cmd and ends with ESC and a backslash, with the JSON
    // between them.
    EXPECT_EQ(KittyRemoteControl::frame("get-colors", JSONValue::object({{"match", "id:3"}})),
              "\x1bP@kitty-cmd"
              R"({"cmd":"get-colors","no_response":false,"payload":{"match":"id:3"},"version":[0,26,5]})"
              "\x1b\\");

    // The text goes as it is: JSON's escapes only, no backslash of the reply read as an escape.
    auto frames = KittyRemoteControl::sendTextFrames("7", "C:\\dir \"q\" \\x1b \u00E9\t\r");
    ASSERT_EQ(frames.size(), 1u);
    // The window id 7 becomes the match "id:7" and the text gets "text:" in front. The single
    // backslash of the input is doubled once, for JSON, and the typed characters \x1b stay four
    // characters and do not become an escape byte.
    EXPECT_EQ(frames[0],
              "\x1bP@kitty-cmd"
              R"({"cmd":"send-text","no_response":false,)"
              R"("payload":{"data":"text:C:\\dir \"q\" \\x1b )"
              "\u00E9"
              R"(\t\r","match":"id:7"},"version":[0,26,5]})"
              "\x1b\\");
}

// Takes a frame apart again and returns the text it carries. Failures are reported with EXPECT,
// because ASSERT needs a function that returns void, so each one is followed by a check that ends
// in an empty string and not in a null dereference.
std::string dataOf(const std::string& frame) {
    constexpr std::string_view start = "\x1bP@kitty-cmd";
    // Drops the opening and the two closing bytes, ESC and a backslash, which leaves the JSON
    // alone.
    auto message = JSONValue::parse(std::string_view(frame).substr(start.size(), frame.size() - start.size() - 2));
    EXPECT_TRUE(message.has_value()) << frame;
    if (!message) return {};
    const JSONValue* payload = (*message)["payload"];
    const JSONValue* data = payload ? (*payload)["data"] : nullptr;
    EXPECT_TRUE(data && data->asString()) << frame;
    return data && data->asString() ? *data->asString() : std::string();
}

TEST(KittyRemoteControl, LongTextGoesInPiecesCutBetweenCharacters) {
    std::string text;
    // The euro sign takes 3 bytes in UTF-8 and the semicolon 1, so the text is 700 * 4 = 2800
    // bytes plus the final return.
    for (int i = 0; i < 700; ++i) text += "\u20AC;";  // 4 bytes each, so pieces cannot all end on a boundary
    text += "\r";
    auto frames = KittyRemoteControl::sendTextFrames("12", text);
    ASSERT_GT(frames.size(), 2u);
    std::string joined;
    for (const std::string& frame : frames) {
        std::string data = dataOf(frame);
        ASSERT_TRUE(data.starts_with("text:")) << data.substr(0, 16);
        // Skips the 5 bytes of "text:", which stand in every piece and would otherwise turn up in
        // the middle of the joined text.
        std::string piece = data.substr(5);
        EXPECT_LE(piece.size(), KittyRemoteControl::textPieceLimit);
        // UTF-8 bytes inside a character have 10 as their top two bits. The euro sign is E2 82 AC:
        // a piece may begin with E2, but 82 & C0 is 80 and would mean a cut inside the character.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << piece.substr(0, 8);
        joined += piece;
    }
    // Joined in order, the pieces must give back the text with nothing lost, doubled or moved.
    EXPECT_EQ(joined, text);
}

// Bytes recorded from kitty 0.26.5 on its socket.
TEST(KittyRemoteControl, ReadsKittysAnswers) {
    const std::string noWindow =
        "\x1bP@kitty-cmd{\"ok\": false, \"error\": \"No matching windows for expression: id:99\"}\x1b\\";
    const std::string colors = "\x1bP@kitty-cmd{\"ok\": true, \"data\": \"background              #000000\"}\x1b\\";
    const std::string focused = "\x1bP@kitty-cmd{\"ok\": true}\x1b\\";
    const std::string tooNew =
        "\x1bP@kitty-cmd{\"ok\": false, \"error\": \"The kitty client you are using to send remote commands is newer "
        "than this kitty instance. This is not supported.\"}\x1b\\";
    struct Case {
        std::string bytes;
        // How many commands were sent before these bytes came back. The same bytes can mean
        // different things for different numbers.
        int commands;
        Kind kind;
        int answers;
        // Compared with the number of commands to tell a full refusal from a partial one: 1 of 3
        // is partial, 2 of 2 is not.
        int refusals;
        bool noMatchingWindow;
        bool partlyRefused;
    };
    // One refusal is enough to make the whole response refused. An unreadable response reports no
    // answers and no refusals, even if a part of it could be read, as with two answers to one
    // command. The "ok" value must be a real boolean in an object, and an answer without its two
    // closing bytes is not accepted.
    const Case cases[] = {
        {noWindow, 1, Kind::refused, 1, 1, true, false},
        {colors, 1, Kind::accepted, 1, 0, false, false},
        {focused, 1, Kind::accepted, 1, 0, false, false},
        {"", 1, Kind::accepted, 0, 0, false, false},  // send-text says nothing when it typed
        {tooNew, 1, Kind::refused, 1, 1, false, false},
        {noWindow, 3, Kind::refused, 1, 1, true, true},  // one of three pieces refused
        {noWindow + noWindow, 2, Kind::refused, 2, 2, true, false},
        {colors + noWindow, 1, Kind::unreadable, 0, 0, false, false},  // more answers than commands
        {noWindow.substr(0, noWindow.size() - 2), 1, Kind::unreadable, 0, 0, false, false},
        {"\x1bP@kitty-cmd{\"ok\": 1}\x1b\\", 1, Kind::unreadable, 0, 0, false, false},
        {"\x1bP@kitty-cmd[true]\x1b\\", 1, Kind::unreadable, 0, 0, false, false},
        {"\x1bP@kitty-cmdnot json\x1b\\", 1, Kind::unreadable, 0, 0, false, false},
        {"HTTP/1.1 400 Bad Request\r\n\r\n", 1, Kind::unreadable, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        Response response = KittyRemoteControl::parseResponse(c.bytes, c.commands);
        EXPECT_EQ(response.kind, c.kind) << c.bytes;
        EXPECT_EQ(response.answers, c.answers) << c.bytes;
        EXPECT_EQ(response.refusals, c.refusals) << c.bytes;
        EXPECT_EQ(response.isNoMatchingWindow(), c.noMatchingWindow) << c.bytes;
        EXPECT_EQ(response.isPartlyRefused(), c.partlyRefused) << c.bytes;
    }
    // The error text is kitty's own, passed on unchanged.
    EXPECT_EQ(KittyRemoteControl::parseResponse(noWindow).error, "No matching windows for expression: id:99");
}

// A stand-in for kitty on a socket: reads one connection to its end and
// writes the answer it was given, or never answers at all.
class FakeKitty {
public:
    // The socket is bound and listening before the constructor returns, so a client can connect at
    // once, even if the thread has not reached accept yet. The address must not be empty and must
    // fit sun_path. Call listening before relying on the fake, as a failed bind starts no thread.
    FakeKitty(std::string address, std::string answer, bool answers = true)
        : address_(std::move(address)), answer_(std::move(answer)), answers_(answers) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        std::memcpy(name.sun_path, address_.data(), address_.size());
        // A path is passed with its closing NUL, but an abstract name must have its exact length,
        // since each further byte would belong to the name. For a NUL and ab that is the offset of
        // sun_path plus 3.
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address_.size() +
                                             (address_.front() == '\0' ? 0 : 1));
        listening_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&name), length) == 0 &&
                     ::listen(listener_, 4) == 0;
        if (listening_) thread_ = std::thread([this] { serve(); });
    }
    // The thread polls the listener, so it must have ended before the descriptor is closed. The
    // stop flag gets it out of its waits.
    ~FakeKitty() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    bool listening() const { return listening_; }
    // Joining first makes the bytes complete and lets them be read without a lock. Call it after a
    // client has connected, because the thread waits for one. A fake that never answers is not
    // joined here: its thread ends only when the destructor sets the stop flag, so the join would
    // hang.
    std::string received() {
        if (thread_.joinable() && answers_) thread_.join();
        return received_;
    }

private:
    // Handles a single connection and then ends. The waits are limited to 50 ms each, so a stop
    // request is noticed even when no client comes or a client goes quiet.
    void serve() {
        int peer = -1;
        while (!stop_ && peer < 0) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 50) > 0) peer = ::accept(listener_, nullptr, nullptr);
        }
        if (peer < 0) return;
        char buffer[4096];
        while (!stop_) {
            pollfd entry{peer, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) continue;
            ssize_t got = ::read(peer, buffer, sizeof buffer);
            // The end of the stream, or an error, closes the request. A client must therefore
            // finish its writing side before it can expect an answer.
            if (got <= 0) break;
            received_.append(buffer, static_cast<size_t>(got));
        }
        // A kitty that hangs keeps the connection open and silent until the test ends.
        while (!answers_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Without MSG_NOSIGNAL a client that has already gone would end the whole test process
        // with SIGPIPE.
        if (answers_) (void)::send(peer, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        ::close(peer);
    }

    std::string address_;
    std::string answer_;
    bool answers_;
    int listener_ = -1;
    bool listening_ = false;
    // Set by the test's thread and read by the serving one, hence atomic.
    std::atomic<bool> stop_{false};
    // Filled by the serving thread and read after the join, which is what orders the two.
    std::string received_;
    std::thread thread_;
};

// The process id keeps test runs at the same time apart. A file left over from an earlier run is
// removed, because bind fails on a path that exists.
std::string temporarySocketPath(const std::string& name) {
    auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove(path);
    return path.string();
}

TEST(KittyRemoteControl, SpeaksToKittyOnAPathOrAnAbstractName) {
    const std::string colors = "\x1bP@kitty-cmd{\"ok\": true, \"data\": \"background #000000\"}\x1b\\";
    std::string path = temporarySocketPath("kitty-rc-test");
    std::string abstractName = "kitty-rc-test-" + std::to_string(::getpid());
    struct Case {
        std::string listenOn;
        std::string address;
    };
    // The @ of the listen address stands for the leading NUL of the real socket name.
    for (const Case& c : {Case{"unix:" + path, path}, Case{"unix:@" + abstractName, '\0' + abstractName}}) {
        FakeKitty kitty(c.address, colors);
        ASSERT_TRUE(kitty.listening()) << c.listenOn;
        auto response = KittyRemoteControl(c.listenOn).checkWindow("4");
        EXPECT_EQ(response.kind, Kind::accepted) << c.listenOn;
        // A window is checked by asking for its colors, which needs an answer from kitty but types
        // nothing into the window.
        EXPECT_EQ(kitty.received(), KittyRemoteControl::frame("get-colors", JSONValue::object({{"match", "id:4"}})));
    }
    std::filesystem::remove(path);

    // Every piece of a long text goes on the one connection; kitty's silence is success.
    std::string text(2500, 'a');
    FakeKitty quiet(path, "");
    ASSERT_TRUE(quiet.listening());
    EXPECT_EQ(KittyRemoteControl("unix:" + path).sendText("4", text).kind, Kind::accepted);
    std::string expected;
    for (const std::string& frame : KittyRemoteControl::sendTextFrames("4", text)) expected += frame;
    // The fake accepts one connection only, so finding all frames here, in order, proves that they
    // shared it.
    EXPECT_EQ(quiet.received(), expected);
    std::filesystem::remove(path);
}

TEST(KittyRemoteControl, NoKittyOrASilentOneIsNeverSuccess) {
    std::string path = temporarySocketPath("kitty-rc-gone");
    // Nothing at the path, and a socket file nobody listens on any more.
    EXPECT_EQ(KittyRemoteControl("unix:" + path).sendText("1", "x\r").kind, Kind::unreachable);
    { FakeKitty closed(path, ""); }
    // The closed fake has left its socket file, so this connection is refused, where the one above
    // found no file at all.
    EXPECT_EQ(KittyRemoteControl("unix:" + path).sendText("1", "x\r").kind, Kind::unreachable);
    std::filesystem::remove(path);
    EXPECT_EQ(KittyRemoteControl("tcp:localhost:9").checkWindow("1").kind, Kind::unreachable);

    // Something that closes without a word is not kitty showing the window.
    {
        FakeKitty mute(path, "");
        ASSERT_TRUE(mute.listening());
        // An empty reply is success for sendText but not for checkWindow, because kitty does
        // answer a request for colors.
        EXPECT_EQ(KittyRemoteControl("unix:" + path).checkWindow("1").kind, Kind::unreadable);
    }
    std::filesystem::remove(path);

    // A kitty that never answers: the time limit ends the wait.
    FakeKitty hung(path, "", false);
    ASSERT_TRUE(hung.listening());
    // The fake reads the request and holds the connection open, so neither an answer nor an end of
    // stream arrives and only the 300 ms limit can end the call.
    EXPECT_EQ(KittyRemoteControl("unix:" + path, std::chrono::milliseconds(300)).checkWindow("1").kind, Kind::timedOut);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace brimlet
