// The D-Bus message decoder on raw bytes from the bus: whatever arrives, the
// signals decoded from it in pieces are those decoded from it whole.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "FuzzSupport.h"
#include "core/storage/DBusConnection.h"

using namespace brimlet;

namespace {

bool sameSignals(const std::vector<DBusConnection::Signal>& a, const std::vector<DBusConnection::Signal>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].interface != b[i].interface || a[i].member != b[i].member ||
            a[i].signature != b[i].signature || a[i].strings != b[i].strings)
            return false;
    return true;
}

// Sends the bytes in pieces of `piece` and reads after each.
std::vector<DBusConnection::Signal> decode(std::string_view bytes, size_t piece) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    auto connection = DBusConnection::adopting(pair[0]);
    std::vector<DBusConnection::Signal> out;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        auto part = bytes.substr(at, piece);
        // A connection that met a malformed message has closed its end.
        if (::send(pair[1], part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) break;
        for (auto& signal : connection->readSignals()) out.push_back(std::move(signal));
    }
    for (auto& signal : connection->readSignals()) out.push_back(std::move(signal));
    ::close(pair[1]);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input = fuzz::bytes(data, size);
    uint8_t choice = fuzz::takeByte(input);
    if (input.size() > 100000) return 0;  // more than a socket buffer holds unread
    auto whole = decode(input, std::max<size_t>(input.size(), 1));
    // Pieces of any size, but at most a dozen or so: each costs a send and a read.
    auto pieces = decode(input, std::max<size_t>(1 + choice % 61, input.size() / 12));
    fuzz::fuzzCheck(sameSignals(whole, pieces), "signals read in pieces are those read whole");
    return 0;
}
