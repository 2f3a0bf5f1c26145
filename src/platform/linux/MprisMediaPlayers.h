#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "platform/MediaPlayers.h"

namespace brimlet {

// The MPRIS 2 players on the session bus: the owners of
// org.mpris.MediaPlayer2.* (ListNames, then NameOwnerChanged). Every call is
// asynchronous with a short timeout and never activates a service; one read
// is in flight at a time, and a player gets at most one command in flight and
// one waiting (the latest).
class MprisMediaPlayers final : public QObject, public MediaPlayers {
    Q_OBJECT
public:
    // On the session bus, or the bus given.
    explicit MprisMediaPlayers(std::optional<QDBusConnection> bus = std::nullopt);
    ~MprisMediaPlayers() override;

    void fetch(std::optional<std::vector<std::string>> busNames, Reply reply) override;
    void command(const std::string& busName, Command command) override;
    void setPosition(const std::string& busName, const std::string& trackID, double seconds) override;
    void raise(const std::string& busName, const std::string& desktopEntry) override;
    bool isInstalled(const std::string& desktopEntry) override;
    void launch(const std::string& desktopEntry) override;
    void setChangeHandler(std::function<void()> handler) override;
    bool reportsChanges() const override { return bus().isConnected(); }

    static constexpr int callTimeoutMilliseconds = 1000;

private Q_SLOTS:
    void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void playerChanged();

private:
    struct Read {
        std::optional<std::vector<std::string>> busNames;
        Reply reply;
    };
    void watchBus();
    void startRead(Read read);
    void finishRead();
    void send(const QString& busName, QDBusMessage message);
    void learnDesktopEntry(const QString& busName);

    // The session bus, taken on first use: made early it would wait for the
    // connection the start opens beside the services.
    QDBusConnection& bus() const;
    mutable std::optional<QDBusConnection> bus_;
    bool watching_ = false;
    bool namesKnown_ = false;
    QStringList players_;  // in the order they appeared
    std::map<QString, std::string> desktopEntries_;
    bool reading_ = false;
    std::optional<Read> waiting_;
    std::function<void()> pendingBegin_;  // a read waiting for the list of names
    struct Queue {
        bool inFlight = false;
        std::optional<QDBusMessage> next;
    };
    std::map<QString, Queue> commands_;
    std::function<void()> handler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace brimlet
