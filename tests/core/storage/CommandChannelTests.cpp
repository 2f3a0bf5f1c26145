/*
 * Checks the text form of a command and its travel over the D-Bus session bus. The first tests
 * encode and decode commands in memory; the later ones post them and compare what a recorder on
 * the bus receives. Those bus tests skip themselves without a session bus, and connect the
 * recorder before posting, since a signal reaches only connections that are already listening. For
 * the byte-order test there is a small D-Bus client of its own: a writer marshals values, a helper
 * builds a message from them, and a raw, authenticated socket carries it.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/storage/BrimletCommand.h"
#include "core/storage/BrimletIPC.h"
#include "core/storage/UTF8.h"
#include "support/TestSupport.h"

namespace brimlet {
namespace {

// Marshals D-Bus messages in big-endian order, as a peer on such a machine
// sends them; the bus forwards them in that order.
struct BigEndianWriter {
    // Alignment is counted from the start of this buffer, so the buffer must begin where the
    // message begins or a multiple of eight bytes after it.
    std::string out;
    // Adds nothing when the size is already a multiple of n; with 5 bytes and n = 4 it adds three.
    // n must not be zero.
    void align(size_t n) {
        while (out.size() % n) out.push_back('\0');
    }
    void byte(char c) { out.push_back(c); }
    // The highest byte goes first: 25 becomes 00 00 00 19 in hex.
    void u32(uint32_t v) {
        align(4);
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    // The length leaves out the closing NUL: "tasks" gives the length 5, five letters and the NUL,
    // ten bytes in all.
    void string(std::string_view s) {
        u32(static_cast<uint32_t>(s.size()));
        out.append(s);
        out.push_back('\0');
    }
    // A signature has a one-byte length, so it needs no alignment and can hold at most 255
    // characters.
    void signature(std::string_view s) {
        out.push_back(static_cast<char>(s.size()));
        out.append(s);
        out.push_back('\0');
    }
    // A header field is a struct, which starts on an eight-byte boundary, holding the code and a
    // variant: the signature of the value, then the value. Types other than 'g' are written as
    // strings, which fits 's' and 'o' but no numeric type.
    void field(char code, char type, std::string_view value) {
        align(8);
        byte(code);
        signature(std::string(1, type));
        type == 'g' ? signature(value) : string(value);
    }
};

// The body must already be marshalled in big-endian order. It lands on an eight-byte boundary, so
// padding worked out from its own start stays right inside the message.
std::string bigEndianMessage(char type, uint32_t serial, const std::vector<std::tuple<char, char, std::string>>& fields,
                             const std::string& body) {
    BigEndianWriter fieldsWriter;
    // Offsets inside the field array count from the message start (16 bytes in).
    fieldsWriter.out.assign(16, '\0');
    for (const auto& [code, kind, value] : fields) fieldsWriter.field(code, kind, value);
    // Only the placeholder is cut off. The header written below is also 16 bytes long when the
    // fields are appended, so their padding still fits.
    std::string fieldBytes = fieldsWriter.out.substr(16);
    BigEndianWriter m;
    // 'B' announces big-endian order for all that follows; after the type come empty flags and
    // protocol version 1.
    m.byte('B');
    m.byte(type);
    m.byte(0);
    m.byte(1);
    m.u32(static_cast<uint32_t>(body.size()));
    m.u32(serial);
    // This length excludes the padding after the last field, which the header needs even when the
    // body is empty.
    m.u32(static_cast<uint32_t>(fieldBytes.size()));
    m.out.append(fieldBytes);
    m.align(8);
    m.out.append(body);
    return m.out;
}

// A raw connection to the test's session bus, authenticated and said hello.
int connectRaw() {
    // The result is an open descriptor that the caller must close, or -1 with no socket left open.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address) return -1;
    std::string a(address);
    sockaddr_un sun{};
    sun.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (auto at = a.find("path="); at != std::string::npos) {
        // In "unix:path=/tmp/bus,guid=1" the key is at 5 and the comma at 18, so 18 - 5 - 5 = 8
        // characters are taken. Without a comma the count becomes huge and substr stops at the
        // end.
        std::string path = a.substr(at + 5, a.find(',', at) - at - 5);
        std::snprintf(sun.sun_path, sizeof sun.sun_path, "%s", path.c_str());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    } else if (auto at = a.find("abstract="); at != std::string::npos) {
        std::string name = a.substr(at + 9, a.find(',', at) - at - 9);
        // An abstract name follows a NUL in the first byte of sun_path, left there by the zeroed
        // struct. The length must be exact, because the kernel counts each byte within it as part
        // of the name.
        std::memcpy(sun.sun_path + 1, name.data(), name.size());
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    } else {
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&sun), length) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    // EXTERNAL authentication takes the user ID as decimal text written in hex: 1000 is sent as
    // 31303030.
    std::string uid = std::to_string(getuid()), hex;
    for (unsigned char c : uid) {
        static const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    // The bus expects a single NUL before the first line. It is built by count because a string
    // literal would end at it.
    std::string auth = std::string(1, '\0') + "AUTH EXTERNAL " + hex + "\r\n";
    if (write(fd, auth.data(), auth.size()) != static_cast<ssize_t>(auth.size())) return close(fd), -1;
    std::string reply;
    char c;
    // Each byte may take up to two seconds. Reading one at a time takes nothing beyond the end of
    // the reply line.
    pollfd p{fd, POLLIN, 0};
    while (reply.find("\r\n") == std::string::npos && poll(&p, 1, 2000) > 0 && read(fd, &c, 1) == 1) reply += c;
    if (!reply.starts_with("OK")) return close(fd), -1;
    // BEGIN ends the text phase, and Hello must be the first message after it. Its reply is not
    // awaited, so a later message has to use a serial other than 1.
    std::string hello = "BEGIN\r\n" + bigEndianMessage(1, 1,
                                                       {{1, 'o', "/org/freedesktop/DBus"},
                                                        {6, 's', "org.freedesktop.DBus"},
                                                        {2, 's', "org.freedesktop.DBus"},
                                                        {3, 's', "Hello"}},
                                                       "");
    if (write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) return close(fd), -1;
    return fd;
}

TEST(BrimletCommand, WritesOnlySetMembersInSortedOrder) {
    BrimletCommand plain(BrimletCommand::Action::toggleBrimlet);
    // A fixed ID replaces the random one so that the whole text can be compared.
    plain.id = "ID";
    EXPECT_EQ(plain.encodedString(), R"({"action":"toggleBrimlet","id":"ID"})");

    BrimletCommand full(BrimletCommand::Action::focusStart);
    full.id = "ID";
    full.minutes = 25;
    full.label = "a/b";
    full.tab = "tasks";
    EXPECT_EQ(full.encodedString(), R"({"action":"focusStart","id":"ID","label":"a\/b","minutes":25,"tab":"tasks"})");
}

TEST(BrimletCommand, NewIDsAreUpperCaseUUIDs) {
    BrimletCommand a, b;
    EXPECT_EQ(a.id.size(), 36u);
    EXPECT_NE(a.id, b.id);
    for (char c : a.id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-') << a.id;
    // Index 14 follows eight digits, a hyphen, four digits and a hyphen; it holds the UUID
    // version, 4 for random ones.
    EXPECT_EQ(a.id[14], '4');
}

TEST(BrimletCommand, RoundTripsAndReadsLeniently) {
    BrimletCommand command(BrimletCommand::Action::focusStart);
    command.minutes = 12.5;
    command.label = "Write";
    EXPECT_EQ(BrimletCommand::decode(*command.encodedString()), command);

    auto extra = BrimletCommand::decode(R"({"id":"x","action":"reload","extra":[1],"minutes":null,"tab":null})");
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->action, BrimletCommand::Action::reload);
    EXPECT_FALSE(extra->minutes);

    // Each text breaks one rule: no ID, wrong case in the action, a numeric ID, minutes as text,
    // an array at the top, no JSON at all.
    for (const char* bad :
         {R"({"action":"reload"})", R"({"id":"x","action":"Reload"})", R"({"id":1,"action":"reload"})",
          R"({"id":"x","action":"reload","minutes":"5"})", R"(["reload"])", "not json"}) {
        EXPECT_FALSE(BrimletCommand::decode(bad)) << bad;
    }
}

TEST(BrimletCommand, NonFiniteMinutesCannotBeWritten) {
    BrimletCommand command(BrimletCommand::Action::focusStart);
    // JSON has no spelling for infinity or NaN, so encoding has to report failure.
    command.minutes = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(command.encodedString());
    command.minutes = std::nan("");
    EXPECT_FALSE(command.encodedString());
}

TEST(BrimletIPC, PostsReachAListenerOnTheSessionBus) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    BrimletCommand command(BrimletCommand::Action::closeBrimlet);
    BrimletIPC::post(command);
    BrimletIPC::postDataChanged("tasks");
    BrimletIPC::postDataChanged(std::nullopt);
    const auto& got = recorder.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, BrimletIPC::commandNotification);
    // A missing payload becomes an empty text, which fails the comparison instead of reading an
    // empty optional.
    EXPECT_EQ(BrimletCommand::decode(got[0].object.value_or("")), command);
    EXPECT_EQ(got[1].name, BrimletIPC::dataChangedNotification);
    EXPECT_EQ(got[1].object, "tasks");
    EXPECT_FALSE(got[2].object);
}

TEST(BrimletIPC, ListenerDropsOversizedPayloads) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    // The first payload is one byte over the limit, the second exactly at it. The second also
    // marks the point by which the first would have arrived, had it been let through.
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::string(BrimletIPC::maxPayloadBytes + 1, 'x'));
    BrimletIPC::postNotification(BrimletIPC::commandNotification, std::string(BrimletIPC::maxPayloadBytes, 'y'));
    const auto& got = recorder.waitFor(1);
    recorder.settle();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].object->front(), 'y');
}

// A label of any length goes out cut to fit the receiver's limit, never as a
// command the receiver drops (the sender would wait in vain for its answer).
TEST(BrimletIPC, ACommandWithAHugeLabelArrivesWithTheLabelCut) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    // Two-byte characters, quotes that escape to two bytes, control characters to six.
    for (std::string unit : {std::string("\u00E9"), std::string("a\"/"), std::string("\x01\u00E9")}) {
        BrimletCommand command(BrimletCommand::Action::focusStart);
        command.minutes = 25;
        std::string label;
        while (label.size() < 70000) label += unit;
        command.label = label;
        // The recorder serves all three rounds, so each arrival is judged against the count before
        // its post.
        size_t before = recorder.received().size();
        BrimletIPC::post(command);
        const auto& got = recorder.waitFor(before + 1);
        ASSERT_EQ(got.size(), before + 1) << "the command was dropped";
        ASSERT_LE(got.back().object->size(), BrimletIPC::maxPayloadBytes);
        auto received = BrimletCommand::decode(*got.back().object);
        ASSERT_TRUE(received);
        EXPECT_EQ(received->id, command.id);
        ASSERT_TRUE(received->label);
        EXPECT_TRUE(UTF8::isValid(*received->label));
        // Rules out a cut far deeper than needed. In the costliest unit three label bytes take
        // eight in the payload if the accented letter stays as it is, so 20000 label bytes fill
        // about 53000.
        EXPECT_GT(received->label->size(), 20000u);
        EXPECT_EQ(label.compare(0, received->label->size(), *received->label), 0) << "a prefix of the label";
    }
}

TEST(BrimletIPC, BigEndianSignalsFromAPeerAreRead) {
    if (!test::sessionBusAvailable()) GTEST_SKIP() << "no session bus";
    test::NotificationRecorder recorder;
    ASSERT_TRUE(recorder.connected());
    int fd = connectRaw();
    ASSERT_GE(fd, 0) << "a raw connection to the test's bus";
    BigEndianWriter body;
    body.string(BrimletIPC::dataChangedNotification);
    body.align(4);
    // The array is marshalled apart because its byte length goes before it: 4 + 5 + 1 = 10 for
    // "tasks". It follows a four-byte length, so its own alignment holds.
    BigEndianWriter array;
    array.string("tasks");
    body.u32(static_cast<uint32_t>(array.out.size()));
    body.out.append(array.out);
    // Type 4 is a signal, with serial 2 because Hello used 1. It names no destination, so the bus
    // hands it to whoever subscribed. The signature "sas" must match the body: a string, then an
    // array of strings.
    std::string signal = bigEndianMessage(4, 2,
                                          {{1, 'o', BrimletIPC::busPath},
                                           {2, 's', BrimletIPC::busInterface},
                                           {3, 's', BrimletIPC::busSignal},
                                           {8, 'g', "sas"}},
                                          body.out);
    ASSERT_EQ(write(fd, signal.data(), signal.size()), static_cast<ssize_t>(signal.size()));
    const auto& got = recorder.waitFor(1);
    close(fd);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, BrimletIPC::dataChangedNotification);
    EXPECT_EQ(got[0].object, "tasks");
}

}  // namespace
}  // namespace brimlet
