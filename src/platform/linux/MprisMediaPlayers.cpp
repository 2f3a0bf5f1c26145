/*
 * Follows and controls MPRIS media players on the given bus, or the session bus, with replies
 * arriving in callbacks. The first fetch() or setChangeHandler() starts watchBus(), which
 * subscribes to signals and lists the names; nameOwnerChanged() then keeps players_ current. A
 * read asks its players in parallel and replies once, with one read running and at most one
 * waiting. Commands queue the same way, per player. Desktop entries are learned separately and
 * added to the snapshots.
 */
#include "platform/linux/MprisMediaPlayers.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>

#include "platform/linux/MprisParser.h"

namespace brimlet {

namespace {

const QString mprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Only builds the message; the caller appends any arguments before sending it.
QDBusMessage call(const QString& busName, const QString& interface, const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(busName, mprisPath, interface, method);
    // A player that is not running is never started.
    message.setAutoStartService(false);
    return message;
}

// The watcher is a child of context, so once context is destroyed done is not called, and
// callbacks may capture it raw. A timeout also finishes the call, as an error. Reads and command
// queues rely on that to move on.
template <class Done>
void callAsync(const QDBusConnection& bus, const QDBusMessage& message, QObject* context, Done done) {
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(message, MprisMediaPlayers::callTimeoutMilliseconds), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        done(*w);
    });
}

QString desktopFile(const std::string& desktopEntry) {
    // A slash could lead the lookup out of the applications folders. The empty result makes
    // isInstalled() false and launch() do nothing.
    if (desktopEntry.empty() || desktopEntry.find('/') != std::string::npos) return {};
    return QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                  QString::fromStdString(desktopEntry) + QStringLiteral(".desktop"));
}

// The Exec line of a desktop entry as an argument list, its field codes dropped.
QStringList execArguments(const QString& path) {
    QFile file(path);
    // An empty path fails to open, and a file over 1 MiB is not read. Both give an empty list.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) return {};
    QString exec;
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString line = QString::fromUtf8(raw).trimmed();
        // Other groups, such as desktop actions, may have Exec lines of their own, so only those
        // in the main group count.
        if (line.startsWith('['))
            inEntry = line == QStringLiteral("[Desktop Entry]");
        else if (inEntry && line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
    }
    QStringList arguments;
    QString current;
    bool quoted = false, any = false;
    // Splits on spaces outside quotes. For example, player "My \"Box\"" "" %U gives three
    // arguments: player, My "Box" and an empty one. The flag any keeps the quoted empty argument,
    // while the dropped %U leaves nothing to add.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        QChar c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !current.isEmpty()) arguments << current;
            current.clear();
            any = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            // Skips the character after the percent sign, so %U vanishes, while %% becomes a
            // single percent sign.
            if (exec[++i] == '%') current += '%';
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty()) arguments << current;
    return arguments;
}

}  // namespace

MprisMediaPlayers::MprisMediaPlayers(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

// The session bus is looked up at first need, so constructing the object does not touch it.
QDBusConnection& MprisMediaPlayers::bus() const {
    if (!bus_) bus_ = QDBusConnection::sessionBus();
    return *bus_;
}

MprisMediaPlayers::~MprisMediaPlayers() {
    *alive_ = false;
}

void MprisMediaPlayers::watchBus() {
    if (watching_) return;
    watching_ = true;
    if (!bus().isConnected()) {
        // Without a bus the name list counts as known and empty, so a fetch replies at once with
        // no snapshots instead of waiting for a list.
        namesKnown_ = true;
        return;
    }
    // Subscribing comes before ListNames, so a player that starts in between is not missed. One
    // that shows up both ways is added once, thanks to the contains() check below.
    bus().connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(nameOwnerChanged(QString, QString, QString)));
    // The empty service name accepts any sender, since players come and go; the path and interface
    // do the filtering.
    bus().connect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(playerChanged()));
    bus().connect(QString(), mprisPath, playerInterface, QStringLiteral("Seeked"), this, SLOT(playerChanged()));
    QDBusMessage list =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    callAsync(bus(), list, this, [this](const QDBusPendingCall& pending) {
        QDBusPendingReply<QStringList> names = pending;
        if (!names.isError())
            for (const QString& name : names.value())
                if (name.startsWith(mprisPrefix) && !players_.contains(name)) {
                    players_ << name;
                    learnDesktopEntry(name);
                }
        // Set even when the call failed, so a waiting read goes ahead with whatever names the
        // signals have brought.
        namesKnown_ = true;
        if (reading_) finishRead();  // a read waited for the list
    });
}

void MprisMediaPlayers::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
    if (!name.startsWith(mprisPrefix)) return;
    // A new owner is treated as a new player: the name moves to the end of the list, and its
    // desktop entry and any waiting command, which belonged to the old owner, are forgotten. An
    // empty newOwner means the player is gone.
    players_.removeAll(name);
    desktopEntries_.erase(name);
    commands_.erase(name);
    if (!newOwner.isEmpty()) {
        players_ << name;
        learnDesktopEntry(name);
    }
    playerChanged();
}

void MprisMediaPlayers::playerChanged() {
    if (handler_) handler_();
}

void MprisMediaPlayers::setChangeHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    watchBus();
}

void MprisMediaPlayers::learnDesktopEntry(const QString& busName) {
    QDBusMessage get = call(busName, propertiesInterface, QStringLiteral("Get"));
    get << rootInterface << QStringLiteral("DesktopEntry");
    std::weak_ptr<bool> alive = alive_;
    callAsync(bus(), get, this, [this, alive, busName](const QDBusPendingCall& pending) {
        QDBusPendingReply<QDBusVariant> reply = pending;
        // The player may have left while the call was out; storing its entry then would keep data
        // for a name no longer listed.
        if (reply.isError() || !players_.contains(busName)) return;
        desktopEntries_[busName] = MprisParser::desktopEntry(reply.value().variant());
    });
}

void MprisMediaPlayers::fetch(std::optional<std::vector<std::string>> busNames, Reply reply) {
    watchBus();
    Read read{std::move(busNames), std::move(reply)};
    if (reading_) {
        // The replaced read's reply is never called. If fetches A, B and C come while A is still
        // running, A and C are answered and B is not.
        waiting_ = std::move(read);  // replaces (and drops) an earlier waiting read
        return;
    }
    startRead(std::move(read));
}

void MprisMediaPlayers::startRead(Read read) {
    reading_ = true;
    // The read was taken by value, so this is fine even when it came from waiting_. It also drops
    // an older waiting read when a reply starts a newer one.
    waiting_.reset();
    // The names to ask, once the list is known.
    auto targets = std::make_shared<QStringList>();
    // One slot per target keeps the snapshots in target order, whatever order the answers arrive
    // in. The shared pointers keep this state alive after startRead() returns.
    auto results = std::make_shared<std::vector<std::optional<MediaPlayerSnapshot>>>();
    auto remaining = std::make_shared<int>(0);
    auto reply = std::make_shared<Reply>(std::move(read.reply));
    auto names = read.busNames;
    auto begin = [this, targets, results, remaining, reply, names] {
        if (names) {
            // Names that are not known players are skipped, so the reply may hold fewer snapshots
            // than were asked for.
            for (const auto& name : *names)
                if (players_.contains(QString::fromStdString(name))) *targets << QString::fromStdString(name);
        } else {
            *targets = players_;
        }
        results->resize(static_cast<size_t>(targets->size()));
        *remaining = static_cast<int>(targets->size());
        auto done = [this, results, reply] {
            std::vector<MediaPlayerSnapshot> snapshots;
            for (auto& result : *results)
                if (result) snapshots.push_back(std::move(*result));
            // Cleared before the reply runs, so the reply may call fetch() and start a read
            // directly. The check after it then leaves that read alone.
            reading_ = false;
            pendingBegin_ = {};
            (*reply)(std::move(snapshots));
            if (waiting_ && !reading_) startRead(std::move(*waiting_));
        };
        // With no targets, no callback would ever count down to the reply.
        if (*remaining == 0) return done();
        for (qsizetype i = 0; i < targets->size(); ++i) {
            QString busName = (*targets)[i];
            QDBusMessage getAll = call(busName, propertiesInterface, QStringLiteral("GetAll"));
            getAll << playerInterface;
            callAsync(bus(), getAll, this,
                      [this, busName, i, results, remaining, done](const QDBusPendingCall& pending) {
                          QDBusPendingReply<QVariantMap> answer = pending;
                          if (!answer.isError()) {
                              MediaPlayerSnapshot snapshot =
                                  MprisParser::snapshot(busName.toStdString(), answer.value(), Date::now());
                              // The entry is missing if the player has not yet answered
                              // learnDesktopEntry(); the snapshot is still delivered.
                              if (auto entry = desktopEntries_.find(busName); entry != desktopEntries_.end())
                                  snapshot.desktopEntry = entry->second;
                              (*results)[static_cast<size_t>(i)] = std::move(snapshot);
                          }
                          // Failures count down too. With three targets and one timing out, the
                          // count goes 3, 2, 1, 0 and the reply gets two snapshots, after the
                          // timeout.
                          if (--*remaining == 0) done();
                      });
        }
    };
    if (!namesKnown_) {
        // Parked until the name list arrives. begin reads players_ only when it runs, so it sees
        // the full list.
        pendingBegin_ = begin;
        return;
    }
    begin();
}

void MprisMediaPlayers::finishRead() {
    if (!pendingBegin_) return;
    // Moved out before running: with no targets, begin reaches done(), which clears pendingBegin_
    // and would destroy the function during its own call.
    auto begin = std::move(pendingBegin_);
    pendingBegin_ = {};
    begin();
}

// Sends one command at a time to each player and keeps only the newest waiting one, whatever its
// kind. Seeks to 10, 20 and 30 seconds in quick succession send 10, then 30 once the first call
// finishes.
void MprisMediaPlayers::send(const QString& busName, QDBusMessage message) {
    Queue& queue = commands_[busName];
    if (queue.inFlight) {
        queue.next = std::move(message);
        return;
    }
    queue.inFlight = true;
    callAsync(bus(), message, this, [this, busName](const QDBusPendingCall&) {
        auto found = commands_.find(busName);
        // The queue is gone if the player left while the call was out.
        if (found == commands_.end()) return;
        found->second.inFlight = false;
        if (auto next = std::move(found->second.next)) {
            // Moving from an optional leaves it engaged, so without the reset the emptied message
            // would count as waiting and be sent later.
            found->second.next.reset();
            send(busName, std::move(*next));
        }
    });
}

void MprisMediaPlayers::command(const std::string& busName, Command command) {
    const char* method = command == Command::previous ? "Previous" : command == Command::next ? "Next" : "PlayPause";
    QString name = QString::fromStdString(busName);
    // Keeps player methods from being sent to bus names that are not MPRIS players.
    if (!name.startsWith(mprisPrefix)) return;
    send(name, call(name, playerInterface, QString::fromLatin1(method)));
}

void MprisMediaPlayers::setPosition(const std::string& busName, const std::string& trackID, double seconds) {
    QString name = QString::fromStdString(busName);
    QString path = QString::fromStdString(trackID);
    // QDBusObjectPath empties a path that is not valid, so a malformed track ID stops here.
    if (!name.startsWith(mprisPrefix) || !QDBusObjectPath(path).path().size()) return;
    // MPRIS takes microseconds: 12.5 seconds becomes 12500000, and -3 becomes 0. The upper clamp
    // gives at most 1e18, which fits in qlonglong; infinity and NaN become 0.
    double micro = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e12) * 1e6 : 0;
    QDBusMessage message = call(name, playerInterface, QStringLiteral("SetPosition"));
    message << QVariant::fromValue(QDBusObjectPath(path)) << static_cast<qlonglong>(std::llround(micro));
    send(name, std::move(message));
}

void MprisMediaPlayers::raise(const std::string& busName, const std::string& desktopEntry) {
    QString name = QString::fromStdString(busName);
    if (!name.startsWith(mprisPrefix)) return launch(desktopEntry);
    // Goes around the command queue, so it neither waits for a pending command nor replaces one.
    // Any error, a timeout included, falls back to launching.
    callAsync(bus(), call(name, rootInterface, QStringLiteral("Raise")), this,
              [this, desktopEntry](const QDBusPendingCall& pending) {
                  if (pending.isError()) launch(desktopEntry);
              });
}

bool MprisMediaPlayers::isInstalled(const std::string& desktopEntry) {
    // Checks only that the desktop file exists; launch() also needs a usable Exec line in it.
    return !desktopFile(desktopEntry).isEmpty();
}

void MprisMediaPlayers::launch(const std::string& desktopEntry) {
    QStringList arguments = execArguments(desktopFile(desktopEntry));
    if (arguments.isEmpty()) return;
    QString program = arguments.takeFirst();
    // No shell is involved, so the arguments arrive exactly as split, and the program keeps
    // running after this process ends.
    QProcess::startDetached(program, arguments);
}

}  // namespace brimlet
