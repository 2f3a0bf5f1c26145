/*
 * Speaks the D-Bus wire protocol over a Unix socket to log in, emit signals and collect incoming
 * ones. openSession only connects and queues the login and Hello in output_; the first flush, from
 * awaitReply or readSignals, sends them. Received bytes gather in input_, where consumeAuthReply
 * has to strip the login answer before messageLength and parseMessage can cut out messages.
 * Signals that arrive while awaitReply waits for something else are kept in pendingSignals_ for
 * the next readSignals. A failed write, a hang-up, a refused login or a malformed length closes
 * the socket and sets fd_ to -1.
 */
#include "core/storage/DBusConnection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace brimlet {

namespace {

// Tested against the body length and the header field length separately, so a corrupt length is
// refused at once instead of being waited for.
constexpr uint32_t kMaxMessageBytes = 8 * 1024 * 1024;

// These numbers and the header field codes below belong to the wire format and go out as they
// stand, so they cannot be renumbered.
enum MessageType : uint8_t { kMethodCall = 1, kMethodReturn = 2, kError = 3, kSignal = 4 };
enum HeaderField : uint8_t {
    kPath = 1,
    kInterface = 2,
    kMember = 3,
    kErrorName = 4,
    kReplySerial = 5,
    kDestination = 6,
    kSender = 7,
    kSignature = 8
};

// Deadlines use this clock because setting the wall clock does not move it.
int64_t monotonicMillis() {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Little-endian marshalling of the few types the channel needs.
class Writer {
public:
    // Padding is counted from the start of out, so a Writer's content must begin at a multiple of
    // 8 within the message. A body built in its own Writer meets this because header() pads its
    // end to 8.
    void align(size_t n) {
        while (out.size() % n) out.push_back('\0');
    }
    void byte(uint8_t b) { out.push_back(static_cast<char>(b)); }
    void u32(uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Overwrites four bytes already written, for lengths known only once the content after them is
    // in place.
    void setU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // The length leaves out the closing NUL: "ab" becomes 2, 0, 0, 0, 'a', 'b', 0, seven bytes in
    // all.
    void string(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        out.append(s);
        out.push_back('\0');
    }
    // Unlike a string, a signature has a one-byte length and no alignment, so it can hold at most
    // 255 characters.
    void signature(std::string_view s) {
        byte(static_cast<uint8_t>(s.size()));
        out.append(s);
        out.push_back('\0');
    }
    std::string out;
};

// Bounds-checked reading of bytes it does not own, so the data must outlive the Reader. A failed
// read may already have moved past padding or a length, so callers give up on the message rather
// than try again.
class Reader {
public:
    Reader(std::string_view data, bool littleEndian) : data_(data), little_(littleEndian) {}
    bool align(size_t n) {
        while (pos_ % n) {
            if (pos_ >= data_.size()) return false;
            ++pos_;
        }
        return true;
    }
    bool byte(uint8_t& b) {
        if (pos_ >= data_.size()) return false;
        b = static_cast<uint8_t>(data_[pos_++]);
        return true;
    }
    bool u32(uint32_t& v) {
        if (!align(4) || pos_ + 4 > data_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t b = static_cast<uint8_t>(data_[pos_ + static_cast<size_t>(i)]);
            // The bytes 1, 0, 0, 0 give 1 in little-endian order and 0x01000000 in big-endian
            // order.
            v |= little_ ? b << (8 * i) : b << (8 * (3 - i));
        }
        pos_ += 4;
        return true;
    }
    bool string(std::string& s) {
        uint32_t n = 0;
        if (!u32(n) || pos_ + n + 1 > data_.size()) return false;
        s.assign(data_.substr(pos_, n));
        pos_ += n + 1;
        return true;
    }
    bool signature(std::string& s) {
        uint8_t n = 0;
        if (!byte(n) || pos_ + n + 1 > data_.size()) return false;
        s.assign(data_.substr(pos_, n));
        pos_ += n + 1U;
        return true;
    }
    bool skip(size_t n) {
        if (pos_ + n > data_.size()) return false;
        pos_ += n;
        return true;
    }
    size_t pos() const { return pos_; }

private:
    std::string_view data_;
    bool little_;
    size_t pos_ = 0;
};

// The parts of a message that are used later; fields the message lacks stay empty or 0. The body
// is kept raw together with its byte order, because readStrings decodes it afterwards.
struct Parsed {
    uint8_t type = 0;
    uint32_t replySerial = 0;
    std::string path, interface, member, signature;
    std::string body;
    bool little = true;
};

// One complete message at the start of `buffer`: its length, or 0 when more
// bytes are needed, or nothing when it is malformed.
std::optional<size_t> messageLength(std::string_view buffer) {
    // The fixed part is 16 bytes: four single bytes, then body length, serial and length of the
    // header fields. Once they are there, the reads below cannot run short.
    if (buffer.size() < 16) return 0;
    bool little = buffer[0] == 'l';
    if (!little && buffer[0] != 'B') return std::nullopt;
    Reader r(buffer, little);
    uint32_t bodyLength = 0, fieldsLength = 0, serial = 0;
    r.skip(4);
    r.u32(bodyLength);
    r.u32(serial);
    r.u32(fieldsLength);
    if (bodyLength > kMaxMessageBytes || fieldsLength > kMaxMessageBytes) return std::nullopt;
    size_t header = 16 + fieldsLength;
    // The body starts at a multiple of 8. With 109 bytes of fields, 16 + 109 = 125 is rounded up
    // to 128, and a body of 10 makes the total 138.
    header = (header + 7) / 8 * 8;
    size_t total = header + bodyLength;
    if (buffer.size() < total) return 0;
    return total;
}

// Expects exactly one message, as measured by messageLength; the first byte is read without a
// check, so the view must not be empty.
std::optional<Parsed> parseMessage(std::string_view message) {
    Parsed p;
    p.little = message[0] == 'l';
    Reader r(message, p.little);
    uint8_t endian, type, flags, version;
    uint32_t bodyLength, serial, fieldsLength;
    if (!r.byte(endian) || !r.byte(type) || !r.byte(flags) || !r.byte(version) || !r.u32(bodyLength) ||
        !r.u32(serial) || !r.u32(fieldsLength))
        return std::nullopt;
    p.type = type;
    size_t fieldsEnd = r.pos() + fieldsLength;
    while (r.pos() < fieldsEnd) {
        // Each header field is a structure aligned to 8: its code, the signature of its value,
        // then the value. Fields with codes not used here are still read, so that the position
        // reaches the next one.
        uint8_t code = 0;
        std::string sig;
        if (!r.align(8) || !r.byte(code) || !r.signature(sig)) return std::nullopt;
        if (sig == "s" || sig == "o") {
            std::string value;
            if (!r.string(value)) return std::nullopt;
            if (code == kPath)
                p.path = value;
            else if (code == kInterface)
                p.interface = value;
            else if (code == kMember)
                p.member = value;
        } else if (sig == "u") {
            uint32_t value = 0;
            if (!r.u32(value)) return std::nullopt;
            if (code == kReplySerial) p.replySerial = value;
        } else if (sig == "g") {
            std::string value;
            if (!r.signature(value)) return std::nullopt;
            if (code == kSignature) p.signature = value;
        } else {
            return std::nullopt;  // no other header field types exist
        }
    }
    size_t bodyStart = (fieldsEnd + 7) / 8 * 8;
    if (bodyStart + bodyLength > message.size()) return std::nullopt;
    p.body.assign(message.substr(bodyStart, bodyLength));
    return p;
}

// Reads a body made only of strings and arrays of strings.
std::optional<std::vector<std::string>> readStrings(const Parsed& p) {
    // Arrays are flattened into the same list: signature "sas" with "name" and one element "text"
    // gives {"name", "text"}. An empty array adds nothing.
    std::vector<std::string> out;
    Reader r(p.body, p.little);
    for (size_t i = 0; i < p.signature.size(); ++i) {
        if (p.signature[i] == 's') {
            std::string s;
            if (!r.string(s)) return std::nullopt;
            out.push_back(std::move(s));
        } else if (p.signature.compare(i, 2, "as") == 0) {
            // The array's length counts bytes, not elements, so the end is a position in the body.
            uint32_t length = 0;
            if (!r.u32(length)) return std::nullopt;
            size_t end = r.pos() + length;
            while (r.pos() < end) {
                std::string s;
                if (!r.string(s)) return std::nullopt;
                out.push_back(std::move(s));
            }
            // Steps over the 'a'; the loop's own increment then passes the 's'.
            ++i;
        } else {
            // A value of another type has a size this reader does not know, so nothing after it
            // could be found and the whole body is refused.
            return std::nullopt;
        }
    }
    return out;
}

std::string header(uint8_t type, uint32_t serial, uint32_t bodyLength,
                   const std::vector<std::pair<uint8_t, std::pair<char, std::string>>>& fields) {
    Writer w;
    w.byte('l');
    w.byte(type);
    w.byte(type == kSignal ? 1 : 0);  // signals expect no reply
    w.byte(1);
    w.u32(bodyLength);
    w.u32(serial);
    // The length of the fields is not known yet: a zero holds its place and is overwritten after
    // the loop. The fields start at offset 16, already a multiple of 8, so no padding comes
    // between.
    size_t lengthAt = w.out.size();
    w.u32(0);
    size_t start = w.out.size();
    for (const auto& [code, typed] : fields) {
        w.align(8);
        w.byte(code);
        const auto& [kind, value] = typed;
        w.signature(std::string(1, kind));
        if (kind == 'g')
            w.signature(value);
        else
            w.string(value);
    }
    // Measured before the final padding, which the format does not count as part of the fields.
    w.setU32(lengthAt, static_cast<uint32_t>(w.out.size() - start));
    w.align(8);
    return w.out;
}

// Sends first and waits only when the socket is full, so the deadline matters only then. On false,
// part of the bytes may already be out.
bool writeAll(int fd, std::string_view bytes, int64_t deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a bus that has gone away into an error return; otherwise SIGPIPE
        // could end the process.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int remaining = static_cast<int>(deadline - monotonicMillis());
            if (remaining <= 0) return false;
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, remaining) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// "unix:path=/run/user/1000/bus,guid=..." or "unix:abstract=..."; the first
// usable address of a ;-separated list.
std::optional<sockaddr_un> socketAddress() {
    std::string addresses;
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
        addresses = env;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        addresses = std::string("unix:path=") + runtime + "/bus";
    } else {
        return std::nullopt;
    }
    size_t start = 0;
    while (start <= addresses.size()) {
        size_t end = addresses.find(';', start);
        std::string address = addresses.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Moving past the end stops the loop after the last address. For "a;b" start goes 0, 2, 4,
        // and 4 exceeds the size of 3.
        start = end == std::string::npos ? addresses.size() + 1 : end + 1;
        if (!address.starts_with("unix:")) continue;
        std::string_view params = std::string_view(address).substr(5);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        bool found = false;
        while (!params.empty()) {
            size_t comma = params.find(',');
            std::string_view kv = params.substr(0, comma);
            params = comma == std::string_view::npos ? std::string_view() : params.substr(comma + 1);
            // Values may be %-escaped.
            auto unescape = [](std::string_view v) {
                std::string out;
                for (size_t i = 0; i < v.size(); ++i) {
                    // "%2f" becomes "/". A percent sign with fewer than two characters after it is
                    // kept as it is.
                    if (v[i] == '%' && i + 2 < v.size()) {
                        out.push_back(
                            static_cast<char>(std::strtol(std::string(v.substr(i + 1, 2)).c_str(), nullptr, 16)));
                        i += 2;
                    } else {
                        out.push_back(v[i]);
                    }
                }
                return out;
            };
            if (kv.starts_with("path=")) {
                std::string path = unescape(kv.substr(5));
                // The path needs room for its closing NUL. One that is too long ends this address,
                // and the next in the list gets its turn.
                if (path.size() >= sizeof sa.sun_path) break;
                std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
                found = true;
            } else if (kv.starts_with("abstract=")) {
                std::string name = unescape(kv.substr(9));
                if (name.size() + 1 >= sizeof sa.sun_path) break;
                // A leading NUL marks a name in Linux's abstract namespace, which has no file on
                // disk.
                sa.sun_path[0] = '\0';
                std::memcpy(sa.sun_path + 1, name.data(), name.size());
                found = true;
            }
        }
        if (found) return sa;
    }
    return std::nullopt;
}

// For an abstract name the kernel counts each byte up to the given length, trailing zeros
// included, so the length must be exact. A six-character name gives n = 7: the leading NUL plus
// the name.
socklen_t addressLength(const sockaddr_un& sa) {
    if (sa.sun_path[0] != '\0') return static_cast<socklen_t>(sizeof(sa));
    size_t n = 1;
    while (n < sizeof sa.sun_path && sa.sun_path[n] != '\0') ++n;
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + n);
}

}  // namespace

// A result means the socket is connected, not that the login was accepted. A refusal shows only
// later, when awaitReply or readSignals reads the answer.
std::unique_ptr<DBusConnection> DBusConnection::openSession(int timeoutMillis) {
    auto address = socketAddress();
    if (!address) return nullptr;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    // The connection owns the descriptor from here on, so the early returns below close it.
    std::unique_ptr<DBusConnection> connection(new DBusConnection(fd));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), addressLength(*address)) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) return nullptr;
        pollfd p{fd, POLLOUT, 0};
        // Poll tells only that the connection attempt has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (poll(&p, 1, timeoutMillis) <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error)
            return nullptr;
    }
    // SASL EXTERNAL: our uid in hex-encoded ASCII.
    std::string uid = std::to_string(::getuid());
    std::string hex;
    static constexpr char kHex[] = "0123456789abcdef";
    // Uid 1000 is the text "1000" and is sent as 31303030.
    for (unsigned char c : uid) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 0xF]);
    }
    // AUTH, BEGIN and Hello wait in the output with whatever follows them
    // until the first answer we wait for, and go out in one write: the bus
    // wakes once and the server's OK is read with that answer.
    // EXTERNAL with our own uid is the one mechanism a session bus accepts.
    connection->output_ = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\nBEGIN\r\n";
    // The server's first answer is a line of text, not a message; this flag keeps the message
    // parser off the input until that line is gone.
    connection->authPending_ = true;
    // The bus requires Hello as the first message of a connection. Its serial is not kept, so
    // awaitReply passes over its reply when waiting for a later one.
    connection->sendMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello",
                               std::nullopt);
    return connection;
}

DBusConnection::~DBusConnection() {
    close();
}

// Can be called repeatedly. The input and the pending signals are left alone, so what arrived
// before the close can still be delivered.
void DBusConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

uint32_t DBusConnection::sendMethodCall(std::string_view destination, std::string_view path, std::string_view interface,
                                        std::string_view member, std::optional<std::string_view> stringArgument) {
    if (fd_ < 0) return 0;
    Writer body;
    if (stringArgument) body.string(*stringArgument);
    // Serials start at 1, which leaves 0 free to mean that nothing was queued.
    uint32_t serial = nextSerial_++;
    std::vector<std::pair<uint8_t, std::pair<char, std::string>>> fields = {
        {kPath, {'o', std::string(path)}},
        {kInterface, {'s', std::string(interface)}},
        {kMember, {'s', std::string(member)}},
        {kDestination, {'s', std::string(destination)}},
    };
    // A body must be described by a signature field; a call without an argument has neither.
    if (stringArgument) fields.push_back({kSignature, {'g', "s"}});
    output_ += header(kMethodCall, serial, static_cast<uint32_t>(body.out.size()), fields);
    output_ += body.out;
    return serial;
}

bool DBusConnection::flush(int64_t deadline) {
    // With nothing queued, the answer is just whether the connection is open.
    if (output_.empty()) return fd_ >= 0;
    if (fd_ < 0) return false;
    bool written = writeAll(fd_, output_, deadline);
    // Dropped even after a failure: part of a message may be out, and the stream could not be
    // continued correctly, which is also why the connection is closed.
    output_.clear();
    if (!written) close();
    return written;
}

// True means it is worth looking again, not that bytes arrived. False after a timeout leaves the
// connection open, while false after a hang-up or read error closes it.
bool DBusConnection::fill(int timeoutMillis) {
    if (fd_ < 0 || timeoutMillis < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMillis);
    if (ready <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        close();
        return false;
    }
    input_.append(buffer, static_cast<size_t>(n));
    return true;
}

// Returns true while the line is still incomplete, so callers must also look at authPending_
// before they parse messages.
bool DBusConnection::consumeAuthReply() {
    if (!authPending_) return true;
    size_t end = input_.find("\r\n");
    if (end == std::string::npos) return true;  // not all there yet
    bool accepted = input_.starts_with("OK ");
    // Removes only the line itself; bytes after it already belong to the first messages.
    input_.erase(0, end + 2);
    authPending_ = false;
    if (!accepted) close();
    return accepted;
}

// One deadline covers the write and all the reads, so unrelated traffic cannot prolong the wait.
// An error reply to this serial gives false but leaves the connection open.
bool DBusConnection::awaitReply(uint32_t serial, int timeoutMillis) {
    int64_t deadline = monotonicMillis() + timeoutMillis;
    if (!flush(deadline)) return false;
    for (;;) {
        if (!consumeAuthReply()) return false;
        for (;;) {
            if (authPending_) break;
            auto length = messageLength(input_);
            // Without a valid length there is no telling where the next message starts, so the
            // stream cannot be used any further.
            if (!length) {
                close();
                return false;
            }
            if (*length == 0) break;
            auto parsed = parseMessage(std::string_view(input_).substr(0, *length));
            input_.erase(0, *length);
            // The length was valid, so only this message is lost and the input stays in step.
            if (!parsed) continue;
            if ((parsed->type == kMethodReturn || parsed->type == kError) && parsed->replySerial == serial)
                return parsed->type == kMethodReturn;
            // Already taken from the input, a signal would be lost here if it were not stored for
            // readSignals.
            if (parsed->type == kSignal) {
                if (auto strings = readStrings(*parsed))
                    pendingSignals_.push_back(
                        {parsed->path, parsed->interface, parsed->member, parsed->signature, std::move(*strings)});
            }
        }
        int remaining = static_cast<int>(deadline - monotonicMillis());
        if (remaining <= 0 || !fill(remaining)) return false;
    }
}

bool DBusConnection::emitSignal(std::string_view path, std::string_view interface, std::string_view member,
                                std::string_view first, const std::vector<std::string>& rest, int timeoutMillis) {
    if (fd_ < 0) return false;
    Writer body;
    body.string(first);
    body.u32(0);
    // Worked out after the write because u32 may pad first: after "ab", seven bytes, the array
    // length sits at 8, not 7.
    size_t lengthAt = body.out.size() - 4;
    size_t start = body.out.size();
    for (const auto& s : rest) body.string(s);
    // Counts bytes from after the length field: one element "x" gives 4 + 1 + 1 = 6, and an empty
    // list leaves 0.
    body.setU32(lengthAt, static_cast<uint32_t>(body.out.size() - start));
    output_ += header(kSignal, nextSerial_++, static_cast<uint32_t>(body.out.size()),
                      {{kPath, {'o', std::string(path)}},
                       {kInterface, {'s', std::string(interface)}},
                       {kMember, {'s', std::string(member)}},
                       {kSignature, {'g', "sas"}}});
    output_ += body.out;
    // The bus handles a connection's messages in order: once it answers a
    // later call, the signal has been taken and routed.
    uint32_t ping = sendMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer", "Ping",
                                   std::nullopt);
    // False does not prove that the signal was not sent, since time may run out after the write
    // and before the answer.
    return ping && awaitReply(ping, timeoutMillis);
}

// The bus may refuse the rule, which gives false. Signals that arrive before its answer are kept.
bool DBusConnection::addMatch(std::string_view rule, int timeoutMillis) {
    uint32_t serial =
        sendMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch", rule);
    return serial && awaitReply(serial, timeoutMillis);
}

// Signals stored by awaitReply have already left the socket, so polling fd() does not announce
// them; they come out first, ahead of newer ones.
std::vector<DBusConnection::Signal> DBusConnection::readSignals() {
    std::vector<Signal> out = std::move(pendingSignals_);
    // A moved-from vector has unspecified content, so it is emptied explicitly.
    pendingSignals_.clear();
    // Sends a login or call that is still queued, without which the bus would have nothing to
    // answer. This can wait up to two seconds if the socket is full.
    flush(monotonicMillis() + 2000);
    while (fd_ >= 0) {
        char buffer[65536];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            input_.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes mean the bus hung up. Complete messages received before that are still parsed
        // below.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close();
        break;
    }
    if (!consumeAuthReply()) {
        input_.clear();
        return out;
    }
    for (;;) {
        if (authPending_) break;
        auto length = messageLength(input_);
        if (!length) {
            close();
            input_.clear();
            break;
        }
        if (*length == 0) break;
        auto parsed = parseMessage(std::string_view(input_).substr(0, *length));
        input_.erase(0, *length);
        // Replies are of no use here, for example one that came after awaitReply had given up on
        // it.
        if (!parsed || parsed->type != kSignal) continue;
        // Signals whose body holds anything other than strings and string arrays are dropped.
        if (auto strings = readStrings(*parsed))
            out.push_back({parsed->path, parsed->interface, parsed->member, parsed->signature, std::move(*strings)});
    }
    return out;
}

}  // namespace brimlet
