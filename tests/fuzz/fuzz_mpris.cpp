// Media players' replies as the application reads them: a player on a
// private peer connection answers Properties.GetAll with whatever the input
// builds (any D-Bus types, nested to any shape, texts of up to megabytes),
// QtDBus demarshals it into the reply the application takes, and the parser
// reads it. Whatever the player sends, the parser returns, and every text,
// list and URL it hands on is within its bound, every time finite and not
// negative.
//
// The input is read as a small program (a byte past the end reads as 0):
//   reply  : c < 0xF0: a{sv}, (byte % 16) entries of key, type, value
//            c < 0xF8: 1 + byte % 3 arguments of type, value (a mistyped reply)
//            else:     an error reply
//   key    : k < 0xE0: known[k % 11] (the player's and the metadata's keys), else text
//   type   : byte % 17: y b n q i u x t d s o g (0..11), v (12), array of type (13),
//            a{sv} (14), a{basic type} (15), struct of 1 + byte % 4 types (16)
//   value  : y b: byte; n q: 2 bytes; i u: 4; x t d: 8 (raw, little-endian);
//            s: text; o: path; g: the signature of a type; v: type, value;
//            arrays: count, then the values (dictionaries with string keys use key)
//   count  : c < 0x80: c, else 2 bytes % 4096 (within the budget of values)
//   text   : c < 0x80: c bytes; else 1 + (c & 15) bytes repeated (2 bytes % 4096) times;
//            made valid UTF-8 without NUL, as a player's library would send it
//   path   : byte % 8 elements, each 1 + byte % 8 characters of [A-Za-z0-9_]
#include <dbus/dbus.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusServer>
#include <QElapsedTimer>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "FuzzSupport.h"
#include "platform/linux/MprisParser.h"

using namespace brimlet;

namespace {

const char* const knownKeys[] = {"PlaybackStatus", "Metadata",      "Position",    "Rate",
                                 "xesam:title",    "xesam:artist",  "xesam:album", "mpris:length",
                                 "mpris:artUrl",   "mpris:trackid", "DesktopEntry"};
constexpr size_t knownKeyCount = std::size(knownKeys);

// Bounds the work one input can ask for, so each run stays quick: the
// building, checking and converting of texts and lists cost the most. One
// input's texts still reach 24 KiB in all and a list 400 items, far past
// every bound the parser applies (a URL's 8 KiB the largest).
constexpr size_t valueBudget = 400;
constexpr size_t textBudget = size_t(24) << 10;
constexpr int maxDepth = 6;

struct Type {
    char code;
    std::vector<Type> items;  // an array's element; a dictionary's key and value; a struct's fields
    std::string signature;    // made once: arrays of arrays would make it again for every element
};

std::string signatureOf(char code, const std::vector<Type>& items) {
    switch (code) {
        case 'a':
            return "a" + items[0].signature;
        case '{':
            return "a{" + items[0].signature + items[1].signature + "}";
        case '(': {
            std::string s = "(";
            for (const auto& field : items) s += field.signature;
            return s + ")";
        }
        default:
            return std::string(1, code);
    }
}

Type made(char code, std::vector<Type> items = {}) {
    std::string signature = signatureOf(code, items);
    return Type{code, std::move(items), std::move(signature)};
}

class Player {
public:
    explicit Player(std::string_view input) : input_(input) {}

    void reply(DBusMessage* call, DBusConnection* connection) {
        uint8_t choice = byte();
        DBusMessage* answer = nullptr;
        if (choice >= 0xF8) {
            answer = dbus_message_new_error(call, "org.freedesktop.DBus.Error.Failed", "refused");
        } else {
            answer = dbus_message_new_method_return(call);
            DBusMessageIter args;
            dbus_message_iter_init_append(answer, &args);
            if (choice < 0xF0) {
                Type properties = made('{', {made('s'), made('v')});
                write(&args, properties, 0);
            } else {
                for (int n = 1 + byte() % 3; n > 0; --n) write(&args, type(0), 0);
            }
        }
        if (!answer || !dbus_connection_send(connection, answer, nullptr)) std::abort();
        dbus_message_unref(answer);
    }

private:
    std::string_view input_;
    size_t values_ = 0;
    size_t textBytes_ = 0;

    uint8_t byte() { return fuzz::takeByte(input_); }
    uint64_t number(int bytes) {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint64_t(byte()) << (8 * i);
        return value;
    }
    QByteArray take(size_t n) {
        auto part = input_.substr(0, n);
        input_.remove_prefix(part.size());
        return QByteArray(part.data(), static_cast<qsizetype>(part.size()));
    }

    Type basic(uint8_t c) {
        return made("ybnqiuxtdsog"[c % 12]);
    }
    // D-Bus takes signatures of up to 255 characters (a message's too, so
    // its three arguments stay below): a longer type is read as a string.
    Type type(int depth) {
        Type chosen = anyType(depth);
        return chosen.signature.size() <= 80 ? chosen : made('s');
    }
    Type anyType(int depth) {
        uint8_t c = byte() % 17;
        if (depth >= maxDepth) c %= 12;
        if (c < 12) return basic(c);
        switch (c) {
            case 12:
                return made('v');
            case 13:
                return made('a', {type(depth + 1)});
            case 14:
                return made('{', {made('s'), made('v')});
            case 15: {
                Type key = basic(byte());
                return made('{', {key, type(depth + 1)});
            }
            default: {
                std::vector<Type> fields;
                for (int n = 1 + byte() % 4; n > 0; --n) fields.push_back(type(depth + 1));
                return made('(', std::move(fields));
            }
        }
    }

    size_t count() {
        uint8_t c = byte();
        size_t n = c < 0x80 ? c : number(2) % 4096;
        size_t left = valueBudget > values_ ? valueBudget - values_ : 0;
        return std::min(n, left);
    }

    std::string text() {
        uint8_t c = byte();
        QByteArray raw;
        if (c < 0x80) {
            raw = take(c);
        } else {
            QByteArray fragment = take(1 + (c & 15));
            size_t times = number(2) % 4096;
            size_t room = textBudget > textBytes_ ? textBudget - textBytes_ : 0;
            if (!fragment.isEmpty()) times = std::min(times, room / static_cast<size_t>(fragment.size()));
            raw = fragment.repeated(static_cast<qsizetype>(times));
        }
        raw.replace('\0', "");
        std::string valid = QString::fromUtf8(raw).toStdString();
        textBytes_ += valid.size();
        return valid;
    }

    std::string path() {
        static const char characters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";
        std::string p;
        for (int elements = byte() % 8; elements > 0; --elements) {
            p += '/';
            for (int n = 1 + byte() % 8; n > 0; --n) p += characters[byte() % 63];
        }
        return p.empty() ? "/" : p;
    }

    void appendString(DBusMessageIter* iter, int kind, const std::string& value) {
        const char* s = value.c_str();
        if (!dbus_message_iter_append_basic(iter, kind, &s)) std::abort();
    }

    void write(DBusMessageIter* iter, const Type& type, int depth) {
        ++values_;
        auto append = [iter](int kind, const void* value) {
            if (!dbus_message_iter_append_basic(iter, kind, value)) std::abort();
        };
        switch (type.code) {
            case 'y': {
                uint8_t v = byte();
                return append(DBUS_TYPE_BYTE, &v);
            }
            case 'b': {
                dbus_bool_t v = byte() & 1;
                return append(DBUS_TYPE_BOOLEAN, &v);
            }
            case 'n':
            case 'q': {
                uint16_t v = static_cast<uint16_t>(number(2));
                return append(type.code == 'n' ? DBUS_TYPE_INT16 : DBUS_TYPE_UINT16, &v);
            }
            case 'i':
            case 'u': {
                uint32_t v = static_cast<uint32_t>(number(4));
                return append(type.code == 'i' ? DBUS_TYPE_INT32 : DBUS_TYPE_UINT32, &v);
            }
            case 'x':
            case 't':
            case 'd': {
                uint64_t bits = number(8);
                if (type.code != 'd') return append(type.code == 'x' ? DBUS_TYPE_INT64 : DBUS_TYPE_UINT64, &bits);
                double v;
                std::memcpy(&v, &bits, sizeof v);
                return append(DBUS_TYPE_DOUBLE, &v);
            }
            case 's':
                return appendString(iter, DBUS_TYPE_STRING, text());
            case 'o':
                return appendString(iter, DBUS_TYPE_OBJECT_PATH, path());
            case 'g':
                return appendString(iter, DBUS_TYPE_SIGNATURE, this->type(depth + 1).signature);
            case 'v': {
                Type inner = this->type(depth + 1);
                DBusMessageIter sub;
                if (!dbus_message_iter_open_container(iter, DBUS_TYPE_VARIANT, inner.signature.c_str(), &sub))
                    std::abort();
                write(&sub, inner, depth + 1);
                if (!dbus_message_iter_close_container(iter, &sub)) std::abort();
                return;
            }
            case 'a':
            case '{': {
                const char* element = type.signature.c_str() + 1;
                DBusMessageIter array;
                if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, element, &array)) std::abort();
                for (size_t n = count(); n > 0; --n) {
                    if (type.code == 'a') {
                        write(&array, type.items[0], depth + 1);
                        continue;
                    }
                    DBusMessageIter entry;
                    if (!dbus_message_iter_open_container(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry)) std::abort();
                    if (type.items[0].code == 's') {
                        uint8_t k = byte();
                        appendString(&entry, DBUS_TYPE_STRING,
                                     k < 0xE0 ? std::string(knownKeys[k % knownKeyCount]) : text());
                        ++values_;
                    } else {
                        write(&entry, type.items[0], depth + 1);
                    }
                    write(&entry, type.items[1], depth + 1);
                    if (!dbus_message_iter_close_container(&array, &entry)) std::abort();
                }
                if (!dbus_message_iter_close_container(iter, &array)) std::abort();
                return;
            }
            case '(': {
                DBusMessageIter fields;
                if (!dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &fields)) std::abort();
                for (const auto& field : type.items) write(&fields, field, depth + 1);
                if (!dbus_message_iter_close_container(iter, &fields)) std::abort();
                return;
            }
        }
        std::abort();
    }
};

// The input the player answers with, set by the fuzzing thread before each call.
std::mutex inputMutex;
std::string_view currentInput;

DBusHandlerResult answer(DBusConnection* connection, DBusMessage* message, void*) {
    if (dbus_message_get_type(message) != DBUS_MESSAGE_TYPE_METHOD_CALL) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    std::string_view input;
    {
        std::lock_guard lock(inputMutex);
        input = currentInput;
    }
    Player(input).reply(message, connection);
    return DBUS_HANDLER_RESULT_HANDLED;
}

// The application's end of a peer connection to a player served by libdbus on
// a thread of its own.
struct Peer {
    QDBusServer* server = nullptr;
    std::optional<QDBusConnection> application;
    DBusConnection* player = nullptr;  // held here, not on the thread's stack, for the leak checker

    Peer() {
        // An abstract socket: nothing is left in the file system.
        server = new QDBusServer(QStringLiteral("unix:tmpdir=/tmp"));
        if (!server->isConnected()) std::abort();
        QObject::connect(server, &QDBusServer::newConnection,
                         [this](const QDBusConnection& connection) { application.emplace(connection); });
        std::string address = server->address().toStdString();
        std::thread([this, address] {
            DBusError error;
            dbus_error_init(&error);
            player = dbus_connection_open_private(address.c_str(), &error);
            if (!player) std::abort();
            dbus_connection_set_exit_on_disconnect(player, FALSE);
            if (!dbus_connection_add_filter(player, answer, nullptr, nullptr)) std::abort();
            // Until the process exits and the application's end closes.
            while (dbus_connection_read_write_dispatch(player, -1)) {
            }
        }).detach();
        QElapsedTimer waited;
        waited.start();
        while (!application && waited.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!application || !application->isConnected()) std::abort();
    }
};

bool bounded(const std::string& text, qsizetype limit) {
    return QString::fromStdString(text).size() <= limit;
}

bool finiteTime(double value) {
    return std::isfinite(value) && value >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Kept for the life of the process: the player's thread outlives any exit.
    static auto* application = new QCoreApplication(*argc, *argv);
    (void)application;
    dbus_threads_init_default();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Peer* peer = new Peer;
    {
        std::lock_guard lock(inputMutex);
        currentInput = fuzz::bytes(data, size);
    }
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(QString(), QStringLiteral("/org/mpris/MediaPlayer2"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    getAll << QStringLiteral("org.mpris.MediaPlayer2.Player");
    QDBusPendingCall pending = peer->application->asyncCall(getAll, 60'000);
    pending.waitForFinished();
    // As the application takes the player's answer.
    QDBusPendingReply<QVariantMap> answer = pending;
    // Every reply the player builds is a valid message: one the application
    // refused would close the connection and leave later inputs untested.
    fuzz::fuzzCheck(peer->application->isConnected(), "the connection to the player stays open");
    if (answer.isError()) {
        fuzz::fuzzCheck(answer.error().type() != QDBusError::NoReply, "the player answered every call");
        return 0;
    }
    MediaPlayerSnapshot s = MprisParser::snapshot("org.mpris.MediaPlayer2.fuzz", answer.value(), Date::now());
    // The root interface's property, read the same way from its own reply.
    std::string entry = MprisParser::desktopEntry(answer.value().value(QStringLiteral("DesktopEntry")));
    fuzz::fuzzCheck(bounded(entry, MprisParser::desktopEntryLimit), "the desktop entry is bounded");
    fuzz::fuzzCheck(bounded(s.title, MprisParser::textLimit), "the title is bounded");
    fuzz::fuzzCheck(bounded(s.album, MprisParser::textLimit), "the album is bounded");
    fuzz::fuzzCheck(bounded(s.trackID, MprisParser::textLimit), "the track is bounded");
    fuzz::fuzzCheck(s.artists.size() <= MprisParser::listLimit, "the artist list is bounded");
    for (const auto& artist : s.artists)
        fuzz::fuzzCheck(bounded(artist, MprisParser::textLimit), "an artist is bounded");
    fuzz::fuzzCheck(!s.artworkURL || bounded(*s.artworkURL, MprisParser::urlLimit), "the cover's URL is bounded");
    fuzz::fuzzCheck(finiteTime(s.duration) && finiteTime(s.position) && finiteTime(s.rate),
                    "times and the rate are finite and not negative");
    return 0;
}
